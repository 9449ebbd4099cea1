#pragma once

#include <QString>

// Message boxes without an icon: a notice with OK, and a question with Yes and No.
// Behind an interface so that tests answer them without a modal box.
class MessageDialog
{
public:
    virtual ~MessageDialog() = default;

    virtual void inform(const QString& title, const QString& prompt) = 0;
    // True for Yes. Yes is the default button.
    virtual bool ask(const QString& title, const QString& prompt) = 0;
};

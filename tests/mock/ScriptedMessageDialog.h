#pragma once

#include "platform/MessageDialog.h"

#include <QList>
#include <QString>

#include <functional>

// Answers message boxes from a script and records what was shown.
class ScriptedMessageDialog : public MessageDialog
{
public:
    struct Shown
    {
        QString title;
        QString prompt;
        bool question;
    };

    void inform(const QString& title, const QString& prompt) override
    {
        shown.append({title, prompt, false});
        if (onShow)
            onShow();
    }

    bool ask(const QString& title, const QString& prompt) override
    {
        shown.append({title, prompt, true});
        if (onShow)
            onShow();
        return answers.isEmpty() ? false : answers.takeFirst();
    }

    QList<Shown> shown;
    QList<bool> answers; // for ask(), taken in order; No when none is left
    std::function<void()> onShow; // runs while the box "is open"
};

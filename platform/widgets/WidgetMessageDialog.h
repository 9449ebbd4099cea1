#pragma once

#include "platform/MessageDialog.h"

class QWidget;

// The real message boxes: modal to the window, no icon.
class WidgetMessageDialog : public MessageDialog
{
public:
    // The window is made with its dialog already there, so it is named afterwards;
    // until then the boxes have no parent.
    void setParentWidget(QWidget* parent) { m_parent = parent; }

    void inform(const QString& title, const QString& prompt) override;
    bool ask(const QString& title, const QString& prompt) override;

private:
    QWidget* m_parent = nullptr;
};

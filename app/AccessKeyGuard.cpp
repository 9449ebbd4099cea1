/*
 * Swallows a key press with Alt and without Ctrl by returning true; other events go the base
 * class's way and other keys reach the box.
 */
#include "app/AccessKeyGuard.h"

#include <QKeyEvent>
#include <QWidget>

void AccessKeyGuard::guard(QWidget& textBox)
{
    textBox.installEventFilter(new AccessKeyGuard(&textBox));
}

bool AccessKeyGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const Qt::KeyboardModifiers modifiers = static_cast<QKeyEvent*>(event)->modifiers();
    return modifiers.testFlag(Qt::AltModifier) && !modifiers.testFlag(Qt::ControlModifier);
}

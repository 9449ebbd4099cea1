/*
 * Sets values at once but keeps painting switched off until the frame timer fires.
 */
#include "app/ProgressBar.h"

ProgressBar::ProgressBar(QWidget* parent)
    : QProgressBar(parent)
{
    // Enabled again, a widget schedules its paint.
    connect(&m_frame, &QTimer::timeout, this, [this] { setUpdatesEnabled(true); });
}

void ProgressBar::setValueForNextFrame(int value)
{
    if (value == this->value())
        return;
    // Must precede setValue(), which could otherwise repaint immediately.
    setUpdatesEnabled(false);
    setValue(value);
    m_frame.startOnce();
}

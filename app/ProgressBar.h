#pragma once

#include "app/FrameTimer.h"

#include <QProgressBar>

// The run's progress bar. A plain one repaints at once for every new value, each
// time a round trip to the display that costs as much as dozens of checks; this one
// takes each value at once and paints the last of a frame when the frame is over.
class ProgressBar : public QProgressBar
{
    Q_OBJECT

public:
    explicit ProgressBar(QWidget* parent = nullptr);

    void setValueForNextFrame(int value);

private:
    FrameTimer m_frame;
};

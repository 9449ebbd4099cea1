#pragma once

#include <QTimer>

#include <chrono>

// Waits one frame: how long the window lets a change wait before it paints it. About
// as often as a screen shows a new picture, and rarely enough that a fast run pays
// for a handful of paints a second instead of one for every check. Started again
// while it runs, it keeps its first deadline, so the changes of a frame share it.
class FrameTimer : public QTimer
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds frame{40};

    explicit FrameTimer(QObject* parent = nullptr) : QTimer(parent)
    {
        setSingleShot(true);
        setInterval(frame);
    }

    void startOnce()
    {
        if (!isActive())
            start();
    }
};

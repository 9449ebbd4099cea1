#pragma once

#include <QtGlobal>

class LogView;

// What screen readers are told of the results box's changes, as Qt's own text boxes
// tell them, counted as the box shows the text (each CR LF one character).
class LogAnnouncer
{
public:
    explicit LogAnnouncer(LogView& view) : m_view(view) {}

    // The selection or the caret moved; from what they were.
    void selectionMoved(qsizetype anchor, qsizetype position);
    // What the log appended since: once a frame, as the box shows it, for a fast run
    // would flood a reader.
    void appended();
    void cleared();

private:
    LogView& m_view;
    // How much of the log the readers have been told of.
    qsizetype m_announced = 0;
};

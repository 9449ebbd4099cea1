#pragma once

#include "cli/CheckProgress.h"

#include <QObject>
#include <QTimer>

class CheckQueue;

// One line on standard error that follows a run: how many names are done, how
// many are free, which registry holds the run up and how long it will still
// take. Only for a terminal: a log or a pipe gets nothing, and a terminal that
// says it is dumb (TERM=dumb) no escape sequences.
class ProgressLine : public QObject
{
    Q_OBJECT

public:
    explicit ProgressLine(const CheckQueue& queue, QObject* parent = nullptr);
    ~ProgressLine() override;

    static bool isWanted();
    static QString text(const CheckProgress& progress);
    // Takes the line away, so that other output starts at the line's beginning.
    void clear();

private:
    void draw();

    const CheckQueue& m_queue;
    QTimer m_timer;
    const bool m_plain;
    bool m_shown = false;
    qsizetype m_shownLength = 0;
};

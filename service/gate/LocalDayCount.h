#pragma once

#include "service/gate/DayCount.h"

#include <QList>
#include <QString>

// A day's starts counted here: in this process's memory, or in a file beside it, which
// every program that names the same file counts in as well, one at a time under a lock,
// and which a restart goes on from. A file that cannot be used is said once on stderr;
// the count goes on in memory from then on.
class LocalDayCount : public DayCount
{
public:
    // file: empty for this process alone.
    explicit LocalDayCount(int cap, QString file = QString());

    void take(std::function<void(Taken)> done) override { done(takeWithin(m_cap)); }
    // At once, against allowed starts instead of the cap: a share of it.
    Taken takeWithin(int allowed);

    // How long a program waits for another to let go of the file.
    static constexpr std::chrono::milliseconds lockPatience{1000};

private:
    // On m_starts alone.
    Taken takeHere(int allowed, qint64 now);
    Taken takeInFile(int allowed, qint64 now);
    // The starts the file holds (m_starts), and how many lines it has; false when it
    // cannot be read.
    bool readFile(qsizetype& lines);
    bool writeFile(qsizetype lines, qint64 now);
    void giveUpFile(const QString& why);

    int m_cap;
    QString m_file;
    // Milliseconds since the epoch, oldest first.
    QList<qint64> m_starts;
};

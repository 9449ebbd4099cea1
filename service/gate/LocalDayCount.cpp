/*
 * Decides whether one more start fits into the past 24 hours, and counts it if so. With a file
 * named, a take reads it into m_starts, decides there and adds the new start to the file, all
 * under one lock; without one, m_starts alone is the count. When a step on the file fails, its
 * name is cleared, and later takes go on in memory from the starts last known.
 */
#include "service/gate/LocalDayCount.h"
#include "core/ProgramNotice.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <algorithm>

using namespace std::chrono;

namespace {

constexpr qint64 dayMs = duration_cast<milliseconds>(DayCount::day).count();

} // namespace

LocalDayCount::LocalDayCount(int cap, QString file)
    : m_cap(cap), m_file(std::move(file))
{
}

LocalDayCount::Taken LocalDayCount::takeWithin(int allowed)
{
    // Wall-clock time, since starts in the file are compared across programs and restarts.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    return m_file.isEmpty() ? takeHere(allowed, now) : takeInFile(allowed, now);
}

LocalDayCount::Taken LocalDayCount::takeHere(int allowed, qint64 now)
{
    // A start exactly 24 hours old no longer counts.
    const auto current = std::upper_bound(m_starts.cbegin(), m_starts.cend(), now - dayMs);
    m_starts.erase(m_starts.cbegin(), current);
    // A refusal carries the time until the oldest start leaves the window: one made 23 hours ago
    // gives one hour. The list can be empty here only when allowed is zero or less.
    if (m_starts.size() >= allowed)
        return milliseconds(m_starts.isEmpty() ? dayMs : std::max<qint64>(1, m_starts.first() + dayMs - now));
    m_starts.append(now);
    return std::nullopt;
}

LocalDayCount::Taken LocalDayCount::takeInFile(int allowed, qint64 now)
{
    if (!QDir().mkpath(QFileInfo(m_file).path())) {
        giveUpFile(QStringLiteral("Ordner fehlt und lässt sich nicht anlegen"));
        return takeHere(allowed, now);
    }
    // Every program counting in the file reads, decides and writes in turn: no two
    // take the last start at once, and none writes over another's.
    QLockFile lock(m_file + QStringLiteral(".lock"));
    if (!lock.tryLock(int(lockPatience.count()))) {
        giveUpFile(QStringLiteral("ein anderes Programm gibt sie nicht frei"));
        return takeHere(allowed, now);
    }
    qsizetype lines = 0;
    if (!readFile(lines)) {
        giveUpFile(QStringLiteral("nicht lesbar"));
        return takeHere(allowed, now);
    }
    const Taken taken = takeHere(allowed, now);
    if (!taken && !writeFile(lines, now))
        giveUpFile(QStringLiteral("nicht beschreibbar"));
    return taken;
}

bool LocalDayCount::readFile(qsizetype& lines)
{
    QFile file(m_file);
    if (!file.exists()) {
        m_starts.clear();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QList<qint64> starts;
    for (const QByteArray& line : file.readAll().split('\n')) {
        bool isNumber = false;
        const qint64 start = line.trimmed().toLongLong(&isNumber);
        lines += !line.isEmpty();
        if (isNumber)
            starts.append(start);
    }
    // takeHere() does a binary search and takes the first entry as the oldest, so the list must
    // ascend whatever order the lines have.
    std::sort(starts.begin(), starts.end());
    m_starts = std::move(starts);
    return true;
}

bool LocalDayCount::writeFile(qsizetype lines, qint64 now)
{
    // Appended to while most of it still counts; written afresh once it is mostly the
    // past, so that it never holds much more than a day's starts.
    if (lines < 2 * m_starts.size()) {
        QFile file(m_file);
        return file.open(QIODevice::Append) && file.write(QByteArray::number(now) + '\n') > 0 && file.flush();
    }
    // With 100 lines and 40 current starts, the new one among them, 100 is not below 80, and the
    // file shrinks to 40 lines. The old file stays until commit() replaces it, and commit() also
    // reports a write that failed before.
    QSaveFile file(m_file);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const qint64 start : std::as_const(m_starts))
        file.write(QByteArray::number(start) + '\n');
    return file.commit();
}

void LocalDayCount::giveUpFile(const QString& why)
{
    ProgramNotice::tell(QStringLiteral("Die Abfragen des Tages lassen sich nicht in „%1“ zählen (%2); sie "
                                       "zählen nur noch in diesem Prozess.")
                            .arg(QDir::toNativeSeparators(m_file), why));
    m_file.clear();
}

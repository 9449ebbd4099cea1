/*
 * Limits the journal to one failure line per host and interval, and writes answered lookups at
 * debug level. record() asks note() for a line and logs what it gets; note() keeps the time of the
 * last line and the left-out count per host in m_hosts. Both levels stay silent until
 * showOnStderr() sets the filter rules.
 */
#include "service/monitoring/LookupJournal.h"

#include <QLoggingCategory>

namespace {

// Off unless a program switches it on: avelin-check reports reasons its own way,
// and tests stay quiet.
Q_LOGGING_CATEGORY(lookupLog, "avelin.lookup", QtWarningMsg)

} // namespace

LookupJournal::LookupJournal(std::chrono::milliseconds interval, Clock now)
    : m_interval(interval.count()), m_now(std::move(now))
{
    // Has to run before the first note(), because the default clock reads this timer.
    m_clock.start();
    if (!m_now)
        m_now = [this] { return m_clock.elapsed(); };
}

std::optional<QString> LookupJournal::note(const QString& host, const QString& reason)
{
    const qint64 now = m_now();
    const auto known = m_hosts.find(host);
    if (known == m_hosts.end()) {
        m_hosts.insert(host, {now, 0});
        return reason;
    }
    // Left-out failures do not move lastLineAt, so a steady stream still gets its line. With 30000
    // ms and failures at 0, 5000, 12000 and 31000, the first is written, two are counted, and the
    // last line reports 2 more.
    if (now - known->lastLineAt < m_interval) {
        ++known->leftOut;
        return std::nullopt;
    }
    const qsizetype leftOut = std::exchange(known->leftOut, 0);
    known->lastLineAt = now;
    if (leftOut == 0)
        return reason;
    return QStringLiteral("%1 (und %2 weitere seit der letzten Meldung)").arg(reason).arg(leftOut);
}

void LookupJournal::record(const QString& host, const QString& reason)
{
    // Checked before note(), so failures met while the category is off neither start an interval
    // nor get counted.
    if (!lookupLog().isInfoEnabled())
        return;
    if (const std::optional<QString> line = note(host, reason))
        qCInfo(lookupLog).noquote() << *line;
}

void LookupJournal::recordAnswer(const QString& host, const QString& ace, Answer answer,
                                 std::chrono::milliseconds took)
{
    if (!lookupLog().isDebugEnabled())
        return;
    // What the server said; whether a "not found" counts is the canary's to decide.
    qCDebug(lookupLog).noquote() << QStringLiteral("%1: %2 %3 (%4 ms)")
                                        .arg(host, ace,
                                             answer == Answer::Registered ? QStringLiteral("gefunden")
                                                                          : QStringLiteral("nicht gefunden"))
                                        .arg(took.count());
}

void LookupJournal::showOnStderr(bool everyLookup)
{
    QLoggingCategory::setFilterRules(everyLookup ? QStringLiteral("avelin.lookup.info=true\navelin.lookup.debug=true")
                                                 : QStringLiteral("avelin.lookup.info=true"));
}

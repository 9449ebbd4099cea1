#pragma once

#include "contract/Answer.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// The failed lookups, one line each, for the journal: on stderr under the logging
// category "avelin.lookup" (info), which the programs that serve switch on; with
// --verbose every answered one as well (debug). A dead
// registry fails every lookup sent to it, so each host gets at most one line an
// interval, and its next line says how many it left out meanwhile.
class LookupJournal
{
public:
    // Milliseconds on a monotonic clock.
    using Clock = std::function<qint64()>;

    static constexpr std::chrono::milliseconds defaultInterval{std::chrono::seconds(30)};

    // Without a clock, the process's own.
    explicit LookupJournal(std::chrono::milliseconds interval = defaultInterval, Clock now = {});
    // The default clock is bound to this object.
    Q_DISABLE_COPY_MOVE(LookupJournal)

    // The line for this failure at host ("HOST:PORT"), or none while the host's
    // interval since its last line runs; then it is counted.
    std::optional<QString> note(const QString& host, const QString& reason);
    // Writes the line, if one is due.
    void record(const QString& host, const QString& reason);

    // A lookup the server answered, for --verbose: "HOST: NAME gefunden (120 ms)", at
    // debug level, every one.
    void recordAnswer(const QString& host, const QString& ace, Answer answer, std::chrono::milliseconds took);

    // From now on the lines reach stderr, with everyLookup the answered ones too;
    // QT_LOGGING_RULES still has the last word.
    static void showOnStderr(bool everyLookup = false);

private:
    struct Host
    {
        qint64 lastLineAt = 0;
        qsizetype leftOut = 0;
    };

    qint64 m_interval;
    Clock m_now;
    QElapsedTimer m_clock;
    QHash<QString, Host> m_hosts;
};

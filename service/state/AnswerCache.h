#pragma once

#include "contract/Answer.h"
#include "service/gate/ServiceLimits.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <optional>

// Registry answers kept for a while, so that a wildcard run or a list checked
// twice does not ask the registry twice. Times are milliseconds on the caller's
// monotonic clock.
class AnswerCache
{
public:
    explicit AnswerCache(const ServiceLimits& limits);

    // For as long as AnswerStore::keepTime says, or for atMost when that is shorter.
    void insert(const QString& name, Answer answer, qint64 now,
                std::optional<std::chrono::milliseconds> atMost = std::nullopt);
    std::optional<Answer> find(const QString& name, qint64 now);
    void remove(const QString& name) { m_entries.remove(name); }

private:
    struct Entry
    {
        Answer answer;
        qint64 expires;
    };

    void dropExpired(qint64 now);

    ServiceLimits m_limits;
    QHash<QString, Entry> m_entries;
    qsizetype m_sweepAt;
};

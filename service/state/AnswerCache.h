#pragma once

#include "contract/Answer.h"
#include "service/gate/ServicePolicy.h"
#include "service/monitoring/CacheUsage.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <chrono>
#include <list>
#include <memory>
#include <optional>

// Registry answers kept for a while, so that a wildcard run or a list checked
// twice does not ask the registry twice. Times are milliseconds on the caller's
// monotonic clock. Holds at most ServicePolicy::cacheEntries: a full cache drops
// the answer used least recently for a new one.
class AnswerCache
{
public:
    explicit AnswerCache(const ServicePolicy& limits);

    // For as long as AnswerStore::keepTime says, or for atMost when that is shorter.
    void insert(const QString& name, Answer answer, qint64 now,
                std::optional<std::chrono::milliseconds> atMost = std::nullopt);
    std::optional<Answer> find(const QString& name, qint64 now);
    void remove(const QString& name);
    // Every name whose TLD (its last label) is one of these.
    void removeUnder(const QSet<QString>& tlds);

    std::shared_ptr<const CacheUsage> usage() const { return m_usage; }

private:
    using Order = std::list<QString>;
    struct Entry
    {
        Answer answer;
        qint64 expires;
        // Its place in m_order.
        Order::iterator used;
    };

    void erase(QHash<QString, Entry>::iterator it);
    void dropExpired(qint64 now);

    ServicePolicy m_limits;
    QHash<QString, Entry> m_entries;
    // The names, the least recently used first.
    Order m_order;
    qsizetype m_sweepAt;
    std::shared_ptr<CacheUsage> m_usage = std::make_shared<CacheUsage>();
};

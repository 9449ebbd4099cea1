#include "service/state/AnswerCache.h"
#include "service/state/AnswerStore.h"

namespace {

// Below this many entries an expired one costs less than looking for it.
constexpr qsizetype smallestSweep = 1024;

} // namespace

AnswerCache::AnswerCache(const ServiceLimits& limits) : m_limits(limits), m_sweepAt(smallestSweep)
{
}

void AnswerCache::insert(const QString& name, Answer answer, qint64 now,
                         std::optional<std::chrono::milliseconds> atMost)
{
    const std::optional<std::chrono::milliseconds> keepTime = AnswerStore::keepTime(answer, m_limits);
    if (!keepTime)
        return;
    const std::chrono::milliseconds lifetime = atMost ? std::min(*keepTime, *atMost) : *keepTime;
    m_entries.insert(name, {answer, now + lifetime.count()});
    // Names asked once are never looked up again, so expired entries are swept
    // whenever the cache has doubled: memory stays bounded at a constant cost
    // per insert.
    if (m_entries.size() >= m_sweepAt) {
        dropExpired(now);
        m_sweepAt = std::max(smallestSweep, 2 * m_entries.size());
    }
}

std::optional<Answer> AnswerCache::find(const QString& name, qint64 now)
{
    const auto it = m_entries.constFind(name);
    if (it == m_entries.cend())
        return std::nullopt;
    if (now >= it->expires) {
        m_entries.erase(it);
        return std::nullopt;
    }
    return it->answer;
}

void AnswerCache::dropExpired(qint64 now)
{
    m_entries.removeIf([now](QHash<QString, Entry>::iterator it) { return now >= it->expires; });
}

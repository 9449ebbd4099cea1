/*
 * Each entry in the hash holds an iterator to its name in a list ordered by use, so a hit moves
 * the name to the back without a search and the front is the next to evict. Whatever drops an
 * entry has to erase its list node as well and then publish the new count in m_usage. Nothing here
 * locks or reads a clock: the caller passes now and keeps calls from overlapping.
 */
#include "service/state/AnswerCache.h"
#include "service/state/AnswerStore.h"

namespace {

// Below this many entries an expired one costs less than looking for it.
constexpr qsizetype smallestSweep = 1024;

} // namespace

AnswerCache::AnswerCache(const ServicePolicy& limits)
    : m_limits(limits), m_sweepAt(smallestSweep)
{
    m_usage->limit = m_limits.cacheEntries;
}

void AnswerCache::insert(const QString& name, Answer answer, qint64 now,
                         std::optional<std::chrono::milliseconds> atMost)
{
    // An answer without a keep time returns here and leaves an earlier entry for the name as it
    // was.
    const std::optional<std::chrono::milliseconds> keepTime = AnswerStore::keepTime(answer, m_limits);
    if (!keepTime || m_limits.cacheEntries <= 0)
        return;
    const std::chrono::milliseconds lifetime = atMost ? std::min(*keepTime, *atMost) : *keepTime;
    if (const auto it = m_entries.find(name); it != m_entries.end()) {
        it->answer = answer;
        it->expires = now + lifetime.count();
        // splice relinks the node without copying it, so the iterator stored in the entry stays
        // valid.
        m_order.splice(m_order.end(), m_order, it->used);
        return;
    }
    // Names asked once are never looked up again, so expired entries are swept
    // whenever the cache has doubled: memory stays bounded at a constant cost
    // per insert. At its limit, the least recently used goes, expired or not.
    if (m_entries.size() >= m_sweepAt) {
        dropExpired(now);
        // If 1500 entries survive, the next sweep comes at 3000; if 300 do, at 1024.
        m_sweepAt = std::max(smallestSweep, 2 * m_entries.size());
    }
    if (m_entries.size() >= m_limits.cacheEntries) {
        // cacheEntries is above zero here, so the cache holds something and front() is valid.
        erase(m_entries.find(m_order.front()));
        m_usage->dropped.fetch_add(1, std::memory_order_relaxed);
    }
    m_order.push_back(name);
    // The name must already be in the list: prev(end()) is the node just added.
    m_entries.insert(name, {answer, now + lifetime.count(), std::prev(m_order.end())});
    m_usage->entries.store(m_entries.size(), std::memory_order_relaxed);
}

std::optional<Answer> AnswerCache::find(const QString& name, qint64 now)
{
    const auto it = m_entries.find(name);
    if (it == m_entries.end())
        return std::nullopt;
    // Inserted at 1000 for 500 ms, an answer is found at 1499 but no longer at 1500.
    if (now >= it->expires) {
        erase(it);
        return std::nullopt;
    }
    m_order.splice(m_order.end(), m_order, it->used);
    return it->answer;
}

void AnswerCache::remove(const QString& name)
{
    if (const auto it = m_entries.find(name); it != m_entries.end())
        erase(it);
}

void AnswerCache::removeUnder(const QSet<QString>& tlds)
{
    if (tlds.isEmpty())
        return;
    m_entries.removeIf([this, &tlds](QHash<QString, Entry>::iterator it) {
        const QString& name = it.key();
        // "a.co.uk" gives "uk"; without a dot lastIndexOf is -1, and the whole name counts as the
        // TLD.
        if (!tlds.contains(QStringView(name).sliced(name.lastIndexOf(u'.') + 1).toString()))
            return false;
        m_order.erase(it->used);
        return true;
    });
    m_usage->entries.store(m_entries.size(), std::memory_order_relaxed);
}

void AnswerCache::erase(QHash<QString, Entry>::iterator it)
{
    // The list node goes first, since the iterator to it is lost with the entry.
    m_order.erase(it->used);
    m_entries.erase(it);
    m_usage->entries.store(m_entries.size(), std::memory_order_relaxed);
}

void AnswerCache::dropExpired(qint64 now)
{
    m_entries.removeIf([this, now](QHash<QString, Entry>::iterator it) {
        if (now < it->expires)
            return false;
        m_order.erase(it->used);
        return true;
    });
    m_usage->entries.store(m_entries.size(), std::memory_order_relaxed);
}

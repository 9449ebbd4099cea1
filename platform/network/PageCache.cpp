#include "platform/network/PageCache.h"
#include "core/HttpFields.h"

#include <QList>

#include <algorithm>

namespace {

// A cache counts any delta-seconds beyond 2^31 as 2^31 (RFC 9111 1.2.2).
std::optional<qint64> deltaSeconds(QByteArrayView text)
{
    constexpr qint64 largest = qint64(1) << 31;
    const std::optional<qint64> value = HttpFields::deltaSeconds(text);
    return value ? std::optional(std::min(*value, largest)) : std::nullopt;
}

} // namespace

std::optional<std::chrono::seconds> PageCache::freshFor(const QByteArrayList& cacheControl, const QByteArray& age)
{
    std::optional<qint64> maxAge;
    int maxAges = 0;
    for (const HttpFields::Directive& directive : HttpFields::directivesOf(cacheControl)) {
        if (directive.name == "no-store")
            return std::nullopt;
        // No-cache asks for a check with the server before each reuse, which costs
        // the same request as no cache at all. With field names as its argument it
        // only keeps those fields from reuse, and no field is kept here anyway.
        if (directive.name == "no-cache" && !directive.hasArgument)
            return std::nullopt;
        if (directive.name == "max-age") {
            ++maxAges;
            maxAge = deltaSeconds(directive.argument);
        }
    }
    // Two max-age values, or one that cannot be read: stale, as RFC 9111 4.2.1 suggests.
    if (maxAges != 1 || !maxAge)
        return std::nullopt;
    // A list in Age counts by its first member; an Age that cannot be read is ignored.
    const qint64 aged = deltaSeconds(HttpFields::listOf({age}).value(0)).value_or(0);
    if (aged >= *maxAge)
        return std::nullopt;
    return std::chrono::seconds(*maxAge - aged);
}

void PageCache::store(const QString& address, const QByteArrayList& cacheControl, const QByteArray& age,
                      Clock::time_point requested)
{
    const std::optional<std::chrono::seconds> lifetime = freshFor(cacheControl, age);
    // Counted from the request, not from the answer: the page aged on its way here.
    if (!lifetime || requested + *lifetime <= Clock::now()) {
        m_freshUntil.remove(address);
        return;
    }
    if (!m_freshUntil.contains(address))
        makeRoom();
    m_freshUntil.insert(address, requested + *lifetime);
}

bool PageCache::isFresh(const QString& address) const
{
    const auto kept = m_freshUntil.constFind(address);
    return kept != m_freshUntil.cend() && Clock::now() < *kept;
}

void PageCache::makeRoom()
{
    if (m_freshUntil.size() < capacity)
        return;
    const Clock::time_point now = Clock::now();
    m_freshUntil.removeIf([now](const auto& entry) { return entry.value() <= now; });
    if (m_freshUntil.size() < capacity)
        return;
    // All still fresh: the one that would go stale first goes now.
    const auto soonest = std::min_element(m_freshUntil.cbegin(), m_freshUntil.cend());
    m_freshUntil.erase(soonest);
}

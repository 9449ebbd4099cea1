#include "platform/network/PageCache.h"
#include "core/AsciiDigits.h"

#include <QList>

namespace {

struct Directive
{
    QByteArray name; // lower case
    bool hasArgument = false;
    QByteArray argument;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Cache-Control's list of directives, each a token with an optional argument in
// token or quoted-string form (RFC 9111 5.2); every field line is one more part
// of the same list. Names compare without case.
QList<Directive> directivesOf(const QByteArrayList& lines)
{
    const QByteArray text = lines.join(',');
    QList<Directive> directives;
    qsizetype i = 0;
    const qsizetype end = text.size();
    while (i < end) {
        while (i < end && (isBlank(text[i]) || text[i] == ','))
            ++i;
        const qsizetype nameStart = i;
        while (i < end && text[i] != '=' && text[i] != ',' && !isBlank(text[i]))
            ++i;
        if (i == nameStart)
            continue;
        Directive directive;
        directive.name = text.sliced(nameStart, i - nameStart).toLower();
        if (i < end && text[i] == '=') {
            directive.hasArgument = true;
            ++i;
            if (i < end && text[i] == '"') {
                for (++i; i < end && text[i] != '"'; ++i) {
                    if (text[i] == '\\' && i + 1 < end)
                        ++i;
                    directive.argument += text[i];
                }
            } else {
                const qsizetype argumentStart = i;
                while (i < end && text[i] != ',' && !isBlank(text[i]))
                    ++i;
                directive.argument = text.sliced(argumentStart, i - argumentStart);
            }
        }
        // Whatever follows up to the next comma is not part of the grammar.
        while (i < end && text[i] != ',')
            ++i;
        directives.append(directive);
    }
    return directives;
}

// delta-seconds (RFC 9111 1.2.2): digits only, and anything larger counts as 2^31.
std::optional<qint64> deltaSeconds(const QByteArray& text)
{
    constexpr qint64 largest = qint64(1) << 31;
    if (!isAsciiDigits(text))
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        value = value * 10 + (c - '0');
        if (value >= largest)
            return largest;
    }
    return value;
}

} // namespace

std::optional<std::chrono::seconds> PageCache::freshFor(const QByteArrayList& cacheControl, const QByteArray& age)
{
    std::optional<qint64> maxAge;
    int maxAges = 0;
    for (const Directive& directive : directivesOf(cacheControl)) {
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
    const qint64 aged = deltaSeconds(age.split(',').first().trimmed()).value_or(0);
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

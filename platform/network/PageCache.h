#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QString>

#include <chrono>
#include <optional>

// The pages a browser keeps in its private cache (RFC 9111) so that it can end a
// load on them without asking the server again. Only Cache-Control's max-age,
// no-store and no-cache (and Age, by which max-age is judged) are heeded; a page
// without them is never kept. Nobody looks at a page's content, so its address
// and how long it stays fresh are all that is kept of it.
class PageCache
{
public:
    using Clock = std::chrono::steady_clock;

    // How long after its request went out a response may be reused, from its
    // Cache-Control field lines and its Age field; nothing when it must not be
    // reused without asking the server: no max-age, no-store, no-cache, a max-age
    // that cannot be read or is given twice, or an age beyond it.
    static std::optional<std::chrono::seconds> freshFor(const QByteArrayList& cacheControl,
                                                        const QByteArray& age);

    // A page that a request sent at requested loaded with status 200: kept while
    // it is fresh, forgotten when its response allows no reuse.
    void store(const QString& address, const QByteArrayList& cacheControl, const QByteArray& age,
               Clock::time_point requested);
    bool isFresh(const QString& address) const;

    // Enough for the result pages of a few services; a server that makes each of
    // its pages cacheable under an address of its own cannot grow it without end.
    static constexpr qsizetype capacity = 256;

private:
    void makeRoom();

    QHash<QString, Clock::time_point> m_freshUntil;
};

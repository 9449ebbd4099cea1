#pragma once

#include "net/CurlMulti.h"
#include "net/CurlTransfer.h"
#include "platform/Browser.h"
#include "platform/network/PageCache.h"
#include "platform/network/SystemProxy.h"

#include <QUrl>

// The browser as a plain HTTP client on libcurl, in the caller's thread: it follows
// the server's redirections on the origin it was sent to, never off it nor to the
// check of another entry (CheckAddress::mayFollow), reports the address it finally
// reaches and never looks at a page. One connection serves one
// check after the other, and a page that the server lets a browser keep ends a later
// load at once, without asking again.
class CurlBrowser : public Browser
{
    Q_OBJECT

public:
    explicit CurlBrowser(QObject* parent = nullptr);

    // "about:blank", an absolute local file path, a "file:" address, or an "http:" or
    // "https:" address. Anything else fails.
    void Navigate(const QString& address) override;
    void Stop() override;

    // What a failed load completes with: an address that holds no result marker,
    // whatever the address asked for, since that one carries the entry.
    static QString failedLoadAddress() { return QStringLiteral("about:neterror"); }

private:
    void load(const QUrl& url, int redirects);
    void loaded(const Result<CurlTransfer::Response>& response);
    void completeLater(const QString& address);

    CurlMulti m_curl;
    CurlTransfer m_transfer{m_curl};
    SystemProxy m_proxy;
    PageCache m_cache;
    // Where Navigate sent it: no redirection leads off its origin, nor to another check.
    QUrl m_origin;
    // The load in progress: the address asked for (as reported, and as asked of the
    // server and kept in the cache), how many redirections led there and when its
    // request went out.
    QString m_address;
    QString m_page;
    int m_redirects = 0;
    PageCache::Clock::time_point m_requested;
    // Raised by every Navigate and Stop: a completion that was queued under an older
    // value belongs to a load that has been replaced or stopped, and is dropped.
    quint64 m_generation = 0;
};

#pragma once

#include "platform/Browser.h"

#include <QNetworkAccessManager>

class QNetworkReply;
class QUrl;

// The browser as a plain HTTP client: it follows the server's redirections, reports
// the address it finally reaches and never looks at a page. One network access
// manager for all loads, so that the connection to the check service stays open
// from one check to the next.
class HttpBrowser : public Browser
{
    Q_OBJECT

public:
    explicit HttpBrowser(QObject* parent = nullptr);
    ~HttpBrowser() override;

    // "about:blank", an absolute local file path, a "file:" address, or an "http:" or
    // "https:" address. Anything else fails.
    void Navigate(const QString& address) override;
    void Stop() override;

    // What a failed load completes with: an address that holds no result marker,
    // whatever the address asked for, since that one carries the entry.
    static QString failedLoadAddress() { return QStringLiteral("about:neterror"); }

private:
    void load(const QUrl& url, int redirects);
    void abandonLoad();
    void completeLater(const QString& address);
    void loadFinished(QNetworkReply* reply, int redirects);

    QNetworkAccessManager m_network;
    QNetworkReply* m_reply = nullptr;
    // Raised by every Navigate and Stop: a completion that was queued under an older
    // value belongs to a load that has been replaced or stopped, and is dropped.
    quint64 m_generation = 0;
};

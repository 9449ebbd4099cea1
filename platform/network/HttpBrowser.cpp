#include "platform/network/HttpBrowser.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <utility>

namespace {

// As many as common browsers allow; a redirection loop ends here as a failed load.
constexpr int maximumRedirects = 20;

bool isLocalFile(const QFileInfo& file)
{
    return file.isFile() && file.isReadable();
}

bool isHttp(const QUrl& url)
{
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace

HttpBrowser::HttpBrowser(QObject* parent)
    : Browser(parent)
{
    // Redirections are followed here, once a reply has finished, not by Qt: Qt's own
    // following (6.4) now and then sends the check address a second time and drops the
    // kept-alive connection, so the service sees the entry twice. Once finished() has
    // come, the redirection's body is off the connection and the next request reuses it.
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

HttpBrowser::~HttpBrowser()
{
    abandonLoad();
}

void HttpBrowser::Navigate(const QString& address)
{
    abandonLoad();
    ++m_generation;

    if (address == QLatin1String("about:blank")) {
        completeLater(address);
        return;
    }

    // The logo's page comes as a plain file path ("D:\Tools\Tarvel.htm" on Windows).
    const QUrl url = QDir::isAbsolutePath(address) ? QUrl::fromLocalFile(QDir::fromNativeSeparators(address))
                                                   : QUrl(address);
    if (url.isLocalFile()) {
        completeLater(isLocalFile(QFileInfo(url.toLocalFile())) ? url.toString(QUrl::FullyEncoded)
                                                                 : failedLoadAddress());
        return;
    }
    if (!isHttp(url)) {
        completeLater(failedLoadAddress());
        return;
    }
    load(url, 0);
}

void HttpBrowser::load(const QUrl& url, int redirects)
{
    m_reply = m_network.get(QNetworkRequest(url));
    QNetworkReply* reply = m_reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, redirects] { loadFinished(reply, redirects); });
}

void HttpBrowser::Stop()
{
    abandonLoad();
    ++m_generation;
}

void HttpBrowser::abandonLoad()
{
    if (!m_reply)
        return;
    QNetworkReply* reply = std::exchange(m_reply, nullptr);
    // Disconnected first: abort() emits finished() at once, and that completion
    // belongs to a load nobody waits for any more.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void HttpBrowser::completeLater(const QString& address)
{
    // Queued even when the answer is known at once: the run navigates again from
    // inside the completion, and a long stretch of empty lines must not pile up
    // one call inside the other.
    QMetaObject::invokeMethod(
        this,
        [this, generation = m_generation, address] {
            if (generation == m_generation)
                emit DocumentComplete(address);
        },
        Qt::QueuedConnection);
}

void HttpBrowser::loadFinished(QNetworkReply* reply, int redirects)
{
    m_reply = nullptr;
    reply->deleteLater();
    // The body was read off the connection (so it stays open for the next check) and
    // is thrown away with the reply unread.
    if (reply->error() != QNetworkReply::NoError) {
        emit DocumentComplete(failedLoadAddress());
        return;
    }
    const QUrl url = reply->url();
    const QVariant target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (target.isValid()) {
        const QUrl next = url.resolved(target.toUrl());
        // Never from https to http, as a browser follows a server's redirection.
        const bool lessSafe = url.scheme() == QLatin1String("https") && next.scheme() != url.scheme();
        if (isHttp(next) && !lessSafe && redirects < maximumRedirects) {
            load(next, redirects + 1);
            return;
        }
    }
    // A redirection not followed (too many, or from https to http) is no document either.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool reached = !target.isValid() && status >= 200 && status < 300;
    // Finished comes from the event loop already, never from inside Navigate.
    emit DocumentComplete(reached ? url.toString(QUrl::FullyEncoded) : failedLoadAddress());
}

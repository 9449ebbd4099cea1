/*
 * Sends requests through QNetworkAccessManager and turns each reply into a short string a test can
 * compare. get() leaves redirects unfollowed, and page() relies on that: it needs the 302 and its
 * Location.
 */
#include "tests/service/ServiceClient.h"

#include <QSignalSpy>

QNetworkReply* ServiceClient::get(const QByteArray& pathAndQuery, const QByteArray& method)
{
    QNetworkRequest request(
        QUrl::fromEncoded(QByteArrayLiteral("http://127.0.0.1:") + QByteArray::number(m_port) + pathAndQuery));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    return m_network.sendCustomRequest(request, method);
}

QNetworkReply* ServiceClient::check(const QByteArray& value)
{
    return get(QByteArrayLiteral("/cgi-bin/avelin/avelin.cgi?domain=") + value);
}

QString ServiceClient::page(QNetworkReply* reply)
{
    // A finished reply does not signal again, so waiting for it would use up the ten seconds.
    if (!reply->isFinished())
        QSignalSpy(reply, &QNetworkReply::finished).wait(10000);
    // Only now: a nested event loop would delete it before it finishes.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply that got no HTTP answer has no status and gives "0".
    if (status != 302)
        return QString::number(status);
    const QByteArray location = reply->rawHeader(QByteArrayLiteral("Location"));
    // The prefix is 8 characters long; a redirect to elsewhere is given whole, so that it shows.
    return location.startsWith("/avelin/") ? QString::fromLatin1(location.sliced(8))
                                           : QString::fromLatin1(location);
}

QString ServiceClient::pageFor(const QString& entry)
{
    return page(check(QUrl::toPercentEncoding(entry)));
}

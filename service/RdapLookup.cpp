#include "service/RdapLookup.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimeZone>

#include <algorithm>

namespace {

// A domain object is a few kilobytes; more is not an answer we could use.
constexpr qint64 largestBody = 1024 * 1024;
constexpr int tooManyRequests = 429;

} // namespace

RdapLookup::RdapLookup(QNetworkAccessManager& network, const QUrl& base, QString name,
                       DeadlineQueue& deadlines, std::chrono::milliseconds timeout, QObject* parent)
    : Lookup(std::move(name), deadlines, timeout, parent),
      m_network(network),
      m_url(base.resolved(QUrl(QStringLiteral("domain/") + this->name())))
{
}

Answer RdapLookup::judge(int status, const QByteArray& body, const QString& name)
{
    if (status == 404)
        return Answer::Free;
    if (status != 200)
        return Answer::Unknown;
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    const bool isThisDomain = object.value(QLatin1StringView("objectClassName")).toString() == u"domain"
        && object.value(QLatin1StringView("ldhName")).toString().compare(name, Qt::CaseInsensitive) == 0;
    return isThisDomain ? Answer::Registered : Answer::Unknown;
}

bool RdapLookup::arrivedWhole(const QNetworkReply& reply, qint64 bodySize)
{
    const QNetworkReply::NetworkError error = reply.error();
    if (error != QNetworkReply::NoError && error != QNetworkReply::ContentNotFoundError)
        return false;
    const QByteArray encoding = reply.rawHeader(QByteArrayLiteral("Content-Encoding")).trimmed();
    if (!encoding.isEmpty() && encoding.compare("identity", Qt::CaseInsensitive) != 0)
        return false;
    const QByteArray length = reply.rawHeader(QByteArrayLiteral("Content-Length")).trimmed();
    const QByteArray transfer = reply.rawHeader(QByteArrayLiteral("Transfer-Encoding")).trimmed();
    // Qt 6.4 cannot tell a chunked reply from one cut before its last chunk: when it
    // sees the connection close while it reads the body, it ends the reply as whole
    // and without an error. So no chunked reply counts; the name goes to WHOIS.
    if (!transfer.isEmpty())
        return false;
    if (!length.isEmpty()) {
        // Two Content-Lengths arrive joined by a comma, and fail here.
        const bool isNumber = std::all_of(length.cbegin(), length.cend(),
                                          [](char c) { return c >= '0' && c <= '9'; });
        return isNumber && length.toLongLong() == bodySize;
    }
    // Without either, an HTTP/1.1 body ends where the connection does, and a cut
    // looks the same; HTTP/2 ends each stream in a frame of its own.
    return reply.attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
}

std::optional<std::chrono::seconds> RdapLookup::retryAfter(const QByteArray& value,
                                                           const QDateTime& now)
{
    const QByteArray text = value.trimmed();
    bool isNumber = false;
    const qint64 seconds = text.toLongLong(&isNumber);
    if (isNumber)
        return seconds < 0 ? std::nullopt : std::optional(std::chrono::seconds(seconds));
    // More digits than a number holds: longer than any pause we would keep anyway.
    if (!text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::chrono::seconds::max();
    QDateTime at = QLocale::c().toDateTime(QString::fromLatin1(text),
                                           QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
    if (!at.isValid())
        return std::nullopt;
    at.setTimeZone(QTimeZone::utc());
    return std::chrono::seconds(std::max<qint64>(0, now.secsTo(at)));
}

void RdapLookup::send()
{
    QNetworkRequest request(m_url);
    request.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/rdap+json"));
    // Bodies are small; a compressed one could expand without bound.
    request.setRawHeader(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity"));
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QByteArrayLiteral("Avelin/" AVELIN_VERSION));
    // A 404 only counts from the registry's own server; a redirect elsewhere
    // would make a stranger's 404 look like a free name.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    m_reply = m_network.get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        if (m_reply->bytesAvailable() > largestBody)
            abandon();
    });
    connect(m_reply, &QNetworkReply::finished, this, &RdapLookup::replyFinished);
}

void RdapLookup::stop()
{
    if (!m_reply)
        return;
    // abort() reports finished at once; that report must not end the lookup.
    m_reply->disconnect(this);
    m_reply->abort();
    m_reply->deleteLater();
}

void RdapLookup::replyFinished()
{
    m_reply->deleteLater();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == tooManyRequests) {
        emit throttled(retryAfter(m_reply->rawHeader(QByteArrayLiteral("Retry-After")),
                                  QDateTime::currentDateTimeUtc()));
        finish(Answer::Unknown);
        return;
    }
    const QByteArray body = m_reply->readAll();
    finish(arrivedWhole(*m_reply, body.size()) ? judge(status, body, name()) : Answer::Unknown);
}

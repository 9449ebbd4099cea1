#include "service/lookup/RdapLookup.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>

namespace {

// A domain object is a few kilobytes; more is not an answer we could use.
constexpr qsizetype largestBody = 1024 * 1024;
constexpr int tooManyRequests = 429;
// Each one is a request to the host that its gate does not count.
constexpr int mostRedirects = 5;

bool isOwnServer(const QUrl& url, const QUrl& asked)
{
    const auto port = [](const QUrl& address) { return address.port(address.scheme() == u"http" ? 80 : 443); };
    return url.scheme() == asked.scheme() && url.host() == asked.host() && port(url) == port(asked);
}

// Whether each field line names that one coding, and nothing beside it.
bool onlyCoding(const QByteArrayList& codings, QByteArrayView coding)
{
    return std::all_of(codings.cbegin(), codings.cend(),
                       [coding](const QByteArray& value) { return value.compare(coding, Qt::CaseInsensitive) == 0; });
}

} // namespace

RdapLookup::RdapLookup(CurlMulti& curl, const QUrl& base, QString name,
                       DeadlineQueue& deadlines, std::chrono::milliseconds timeout, QObject* parent)
    : Lookup(std::move(name), deadlines, timeout, parent),
      m_url(base.resolved(QUrl(QStringLiteral("domain/") + this->name()))),
      m_transfer(curl)
{
    connect(&m_transfer, &CurlTransfer::finished, this, &RdapLookup::replied);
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

bool RdapLookup::arrivedWhole(const CurlTransfer::Response& response)
{
    // Without a length or chunks, an HTTP/1.x body ends where the connection does,
    // and a cut looks the same.
    if (response.framing == CurlTransfer::Framing::Close)
        return false;
    // Asked for without compression: a compressed body is not what was asked for,
    // and could expand without bound. Chunks are framing only.
    return onlyCoding(response.values("Content-Encoding"), "identity")
        && onlyCoding(response.values("Transfer-Encoding"), "chunked");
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
    ask(m_url);
}

void RdapLookup::ask(const QUrl& url)
{
    CurlTransfer::Request request;
    request.url = url.toEncoded();
    // Without Accept-Encoding any coding would do (RFC 9110); bodies are small.
    request.headers = {QByteArrayLiteral("Accept: application/rdap+json"),
                       QByteArrayLiteral("Accept-Encoding: identity")};
    // request.proxy stays empty, whatever http_proxy says where the service was
    // started: the service has no setting for a proxy, WHOIS could not go through
    // one either, and nobody chose it to stand between a registry's 404 and a "free".
    request.bodyLimit = largestBody;
    if (const Result<void> started = m_transfer.start(request); !started)
        QMetaObject::invokeMethod(this, [this] { finish(Answer::Unknown); }, Qt::QueuedConnection);
}

void RdapLookup::stop()
{
    m_transfer.abort();
}

void RdapLookup::replied(const Result<CurlTransfer::Response>& response)
{
    if (!response) {
        if (m_transfer.couldNotConnect())
            emit refused();
        finish(Answer::Unknown);
        return;
    }
    if (response->status == tooManyRequests) {
        emit throttled(retryAfter(response->values("Retry-After").value(0), QDateTime::currentDateTimeUtc()));
        finish(Answer::Unknown);
        return;
    }
    // A 404 only counts from the registry's own server; a redirect elsewhere
    // would make a stranger's 404 look like a free name.
    const QUrl next = QUrl::fromEncoded(response->location);
    if (!response->location.isEmpty() && isOwnServer(next, m_url) && m_redirects < mostRedirects) {
        ++m_redirects;
        ask(next);
        return;
    }
    finish(arrivedWhole(*response) ? judge(int(response->status), response->body, name()) : Answer::Unknown);
}

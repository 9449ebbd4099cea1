#include "service/lookup/RdapLookup.h"
#include "core/HostPort.h"
#include "core/HttpFields.h"
#include "service/lookup/RdapDetails.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// A domain object is a few kilobytes; more is not an answer we could use.
constexpr qsizetype largestBody = 1024 * 1024;
constexpr int tooManyRequests = 429;
// Each one is a request to the host that its gate does not count.
constexpr int mostRedirects = 5;

// Whether the field's codings are that one coding, and nothing beside it.
bool onlyCoding(const QByteArrayList& lines, QByteArrayView coding)
{
    const QByteArrayList codings = HttpFields::listOf(lines);
    return std::all_of(codings.cbegin(), codings.cend(),
                       [coding](const QByteArray& value) { return value.compare(coding, Qt::CaseInsensitive) == 0; });
}

// None, or JSON: RDAP's own type (RFC 7480) or plain JSON, with any parameters.
bool isJsonOrNone(const QByteArrayList& types)
{
    return std::all_of(types.cbegin(), types.cend(), [](const QByteArray& value) {
        const QByteArray type = value.split(';').constFirst().trimmed().toLower();
        return type == "application/rdap+json" || type == "application/json";
    });
}

// An error object (RFC 9083 section 6) for a 404: its errorCode says so, and it
// carries none of the members with which an object describes itself. Some
// registries name the class asked for beside the error; that describes nothing.
bool isNotFoundError(const QByteArray& body)
{
    if (body.trimmed().isEmpty())
        return true;
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    const QJsonValue code = object.value(QLatin1StringView("errorCode"));
    if (!code.isDouble() || code.toDouble() != 404)
        return false;
    static const QLatin1StringView describing[] = {
        QLatin1StringView("ldhName"),  QLatin1StringView("unicodeName"), QLatin1StringView("handle"),
        QLatin1StringView("status"),   QLatin1StringView("nameservers"), QLatin1StringView("entities"),
        QLatin1StringView("events"),   QLatin1StringView("secureDNS"),
    };
    return std::none_of(std::cbegin(describing), std::cend(describing),
                        [&object](QLatin1StringView member) { return object.contains(member); });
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

Answer RdapLookup::judge(const CurlTransfer::Response& response, const QString& name)
{
    if (response.status == 404)
        return isJsonOrNone(response.values("Content-Type")) && isNotFoundError(response.body) ? Answer::Free
                                                                                              : Answer::Unknown;
    if (response.status != 200)
        return Answer::Unknown;
    const QJsonObject object = QJsonDocument::fromJson(response.body).object();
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
        QMetaObject::invokeMethod(
            this, [this, reason = started.reason()] { finish(Answer::Unknown, reason); }, Qt::QueuedConnection);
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
        finish(Answer::Unknown, response.reason());
        return;
    }
    if (response->status == tooManyRequests) {
        // The server's own words go into the reason, so only a few of them.
        const QByteArray asked = response->values("Retry-After").value(0).left(40);
        emit throttled(HttpFields::retryAfter(asked, QDateTime::currentDateTimeUtc()));
        finish(Answer::Unknown, asked.isEmpty() ? QStringLiteral("HTTP 429")
                                                : QStringLiteral("HTTP 429 (Retry-After: %1)")
                                                      .arg(QString::fromLatin1(asked).simplified()));
        return;
    }
    // A 404 only counts from the registry's own server; a redirect elsewhere
    // would make a stranger's 404 look like a free name.
    const QUrl next = QUrl::fromEncoded(response->location);
    if (!response->location.isEmpty() && HostPort::sameOrigin(next, m_url) && m_redirects < mostRedirects) {
        ++m_redirects;
        ask(next);
        return;
    }
    const bool whole = arrivedWhole(*response);
    const Answer answer = whole ? judge(*response, name()) : Answer::Unknown;
    if (answer == Answer::Registered) {
        finishRegistered(RdapDetails::read(QJsonDocument::fromJson(response->body).object()));
        return;
    }
    finish(answer, answer == Answer::Unknown ? failureOf(*response, whole) : QString());
}

QString RdapLookup::failureOf(const CurlTransfer::Response& response, bool whole) const
{
    const long status = response.status;
    if (!whole)
        return QStringLiteral("HTTP %1, Antwort unvollständig oder komprimiert").arg(status);
    if (status == 200)
        return QStringLiteral("Antwort unlesbar: kein Domainobjekt für %1").arg(name());
    if (status == 404)
        return QStringLiteral("HTTP 404 ohne RDAP-Fehlerobjekt (etwa eine HTML-Seite): kein Beleg");
    if (!response.location.isEmpty())
        return QStringLiteral("HTTP %1, Weiterleitung nach %2 nicht gefolgt")
            .arg(QString::number(status), QString::fromLatin1(response.location.left(200)));
    return QStringLiteral("HTTP %1").arg(status);
}

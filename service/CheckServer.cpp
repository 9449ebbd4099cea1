#include "service/CheckServer.h"
#include "contract/AnswerReason.h"
#include "contract/CheckRequest.h"
#include "contract/ResultPage.h"
#include "service/http/AccessLog.h"
#include "service/registry/DomainName.h"
#include "service/registry/OpenRegistry.h"

#include <QUrlQuery>

namespace {

// The Location is one of our fixed paths and never echoes the entry, so no
// entry can smuggle a second result marker into the address the window reads.
// The window reads no header; avelin-check shows the source and the reason.
HttpResponse redirect(Answer answer, AnswerSource source = AnswerSource::None, const QString& reason = QString())
{
    const QLatin1StringView token = AnswerSources::token(source);
    HttpResponse response{302,
                          {{QByteArrayLiteral("Location"), ResultPage::of(answer).path()},
                           {QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store")},
                           {QByteArray(AnswerSources::header.data(), AnswerSources::header.size()),
                            QByteArray(token.data(), token.size())}},
                          {}};
    if (!reason.isEmpty())
        response.headers.append({QByteArray(AnswerReasons::header.data(), AnswerReasons::header.size()),
                                 AnswerReasons::toHeader(reason)});
    return response;
}

} // namespace

CheckServer::CheckServer(ServiceConfig config, const HttpLimits& http, QObject* parent)
    : QObject(parent),
      m_config(std::move(config)),
      m_http(http,
             [this](const HttpRequest& request, HttpConnection::Respond respond) {
                 serve(request, std::move(respond));
             })
{
    for (const ResultPage& page : resultPages) {
        // A page never changes while the service runs: a browser may keep it and end
        // the next check on it without asking again. The redirection to it stays
        // no-store, so every check is asked.
        m_pages.insert(QString::fromLatin1(page.path()),
                       {200,
                        {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/html; charset=utf-8")},
                         {QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff")},
                         {QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("max-age=86400")}},
                        page.html()});
    }
}

CheckServer::~CheckServer() = default;

Result<void> CheckServer::listen(const QHostAddress& address, quint16 port)
{
    if (!m_registry) {
        Result<std::unique_ptr<Registry>> registry = openRegistry(m_config);
        if (!registry)
            return Failure{registry.reason()};
        m_registry = std::move(*registry);
    }
    if (const Result<void> listening = m_http.listen(address, port); !listening)
        return Failure{QStringLiteral("Der Prüfdienst kann nicht auf %1 hören: %2")
                           .arg(HostPort{address.toString(), port}.text(), listening.reason())};
    return {};
}

void CheckServer::setAccessLog(std::unique_ptr<AccessLog> log)
{
    m_accessLog = std::move(log);
}

void CheckServer::lookAhead(const QStringList& upcoming)
{
    m_registry->lookAhead(upcoming);
}

void CheckServer::dropLookAhead()
{
    m_registry->dropLookAhead();
}

quint16 CheckServer::serverPort() const
{
    return m_http.serverPort();
}

DomainName CheckServer::requestedName(const QUrl& url)
{
    const QUrlQuery query(url);
    const QString key = CheckRequest::queryKey;
    if (query.queryItemValue(key, QUrl::FullyEncoded).size() > longestQueryValue)
        return DomainName(QStringView()); // empty, so no name
    return DomainName(query.queryItemValue(key, QUrl::FullyDecoded));
}

void CheckServer::serve(const HttpRequest& request, HttpConnection::Respond respond)
{
    if (m_accessLog)
        m_accessLog->record(request);
    // HEAD is GET without the body, which the connection leaves out.
    if (request.method != "GET" && request.method != "HEAD") {
        respond(HttpResponse::plain(404));
        return;
    }
    const QUrl url = request.url();
    if (url.path() == CheckRequest::path) {
        check(url, request.peer, std::move(respond));
        return;
    }
    const auto page = m_pages.constFind(url.path());
    respond(page != m_pages.cend() ? *page : HttpResponse::plain(404));
}

void CheckServer::check(const QUrl& url, const QHostAddress& client, HttpConnection::Respond respond)
{
    const DomainName name = requestedName(url);
    if (const std::optional<Answer> rejection = name.rejection()) {
        respond(redirect(*rejection));
        return;
    }
    // The answer may come long after this has returned, and the client may have
    // gone by then; respond then does nothing.
    m_registry->askWithSource(
        name, client, [respond = std::move(respond)](Answer answer, AnswerSource source, const QString& reason) {
            respond(redirect(answer, source, reason));
        });
}

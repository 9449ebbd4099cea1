#include "service/CheckServer.h"
#include "contract/CheckRequest.h"
#include "contract/ResultPage.h"
#include "service/AccessLog.h"
#include "service/DomainName.h"
#include "service/OpenRegistry.h"

#include <QHttpServerResponder>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

namespace {

using StatusCode = QHttpServerResponder::StatusCode;

// Route patterns are regular expressions; ours are plain paths.
QString exactly(const QString& path)
{
    return QRegularExpression::escape(path);
}

// The Location is one of our fixed paths and never echoes the entry, so no
// entry can smuggle a second result marker into the address the window reads.
// The window reads no header; avelin-check shows the source.
void redirect(QHttpServerResponder& responder, Answer answer, AnswerSource source = AnswerSource::None)
{
    const QLatin1StringView token = AnswerSources::token(source);
    responder.write(QByteArray(),
                    {{QByteArrayLiteral("Location"), ResultPage::of(answer).path()},
                     {QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store")},
                     {QByteArray(AnswerSources::header.data(), AnswerSources::header.size()),
                      QByteArray(token.data(), token.size())}},
                    StatusCode::Found);
}

} // namespace

CheckServer::CheckServer(ServiceConfig config, QObject* parent)
    : QObject(parent), m_config(std::move(config))
{
    m_http.route(exactly(CheckRequest::path), QHttpServerRequest::Method::Get,
                 [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                     record(request);
                     check(request, std::move(responder));
                 });
    for (const ResultPage& page : resultPages) {
        const QByteArray html = page.html();
        m_http.route(exactly(QString::fromLatin1(page.path())), QHttpServerRequest::Method::Get,
                     [this, html](const QHttpServerRequest& request) {
                         record(request);
                         QHttpServerResponse response(QByteArrayLiteral("text/html; charset=utf-8"),
                                                      html);
                         response.addHeader(QByteArrayLiteral("X-Content-Type-Options"),
                                            QByteArrayLiteral("nosniff"));
                         // A page never changes while the service runs: a browser may
                         // keep it and end the next check on it without asking again.
                         // The redirection to it stays no-store, so every check is asked.
                         response.addHeader(QByteArrayLiteral("Cache-Control"),
                                            QByteArrayLiteral("max-age=86400"));
                         return response;
                     });
    }
    // Tried last, in place of the server's own answer to what no route takes, which
    // would pass the access log by.
    m_http.route(QStringLiteral(".*"), QHttpServerRequest::Method::AnyKnown,
                 [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                     record(request);
                     responder.write(StatusCode::NotFound);
                 });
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
    auto tcpServer = std::make_unique<QTcpServer>();
    if (!tcpServer->listen(address, port))
        return Failure{QStringLiteral("Der Prüfdienst kann nicht auf %1 hören: %2")
                           .arg(HostPort{address.toString(), port}.text(), tcpServer->errorString())};
    m_tcpServer = tcpServer.release();
    m_http.bind(m_tcpServer);
    return {};
}

void CheckServer::setAccessLog(std::unique_ptr<AccessLog> log)
{
    m_accessLog = std::move(log);
}

quint16 CheckServer::serverPort() const
{
    return m_tcpServer ? m_tcpServer->serverPort() : 0;
}

DomainName CheckServer::requestedName(const QUrl& url)
{
    const QUrlQuery query(url);
    const QString key = CheckRequest::queryKey;
    if (query.queryItemValue(key, QUrl::FullyEncoded).size() > longestQueryValue)
        return DomainName(QStringView()); // empty, so no name
    return DomainName(query.queryItemValue(key, QUrl::FullyDecoded));
}

void CheckServer::check(const QHttpServerRequest& request, QHttpServerResponder&& responder)
{
    const DomainName name = requestedName(request.url());
    if (const std::optional<Answer> rejection = name.rejection()) {
        redirect(responder, *rejection);
        return;
    }
    // The answer may come long after this handler has returned, and the client
    // may have gone by then: its socket is deleted, and the responder must not
    // write to it.
    auto waiting = std::make_shared<QHttpServerResponder>(std::move(responder));
    const QPointer<QTcpSocket> socket = waiting->socket();
    m_registry->askWithSource(name, [waiting, socket](Answer answer, AnswerSource source) {
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            redirect(*waiting, answer, source);
    });
}

void CheckServer::record(const QHttpServerRequest& request)
{
    if (m_accessLog)
        m_accessLog->record(request);
}

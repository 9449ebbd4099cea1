#include "service/CheckServer.h"
#include "contract/AnswerSource.h"
#include "contract/CheckRequest.h"
#include "contract/ResultPage.h"
#include "core/ProgramNotice.h"
#include "service/ResultRedirect.h"
#include "service/http/AccessLog.h"
#include "service/registry/DomainName.h"
#include "service/registry/OpenRegistry.h"
#include "service/monitoring/PrometheusText.h"
#include "service/web/WebRoutes.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QUrlQuery>

#include <algorithm>

namespace {

// Never kept: each probe or scrape wants the state of now.
HttpResponse operatorText(int status, QByteArray body,
                          QByteArray contentType = QByteArrayLiteral("text/plain; charset=utf-8"))
{
    return {status,
            {{QByteArrayLiteral("Content-Type"), std::move(contentType)},
             {QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store")}},
            std::move(body)};
}

} // namespace

CheckServer::CheckServer(RegistryConfig config, const HttpLimits& http, QObject* parent)
    : QObject(parent),
      m_config(std::move(config)),
      m_servers(
          http, [this](const HttpRequest& request, HttpConnection::Respond respond) { serve(request, std::move(respond)); },
          [this](QObject* worker, const HttpRequest& request, HttpConnection::Respond respond) {
              serveOnWorker(worker, request, std::move(respond));
          })
{
    connect(&m_servers, &ServerThreads::stopped, this, &CheckServer::stopped);
    m_drain.setSingleShot(true);
    // A registry that takes its time, or checks queued behind others for its turn, would
    // otherwise leave their clients with a closed connection and no line in the log.
    connect(&m_drain, &QTimer::timeout, this, [this] {
        if (const int left = checksUnderWay(); left > 0)
            ProgramNotice::tell(QStringLiteral("%1 Prüfung(en) ohne Antwort der Registrierungsstellen, beantwortet "
                                               "mit „keine eindeutige Auskunft“: Dienst wird beendet.")
                                    .arg(left));
        if (m_registry)
            m_registry->answerAll(Answer::Unknown, AnswerSource::None, QStringLiteral("Dienst wird beendet"));
    });
    // Logged as nginx logs them, with what was read of the request; on the thread that
    // refused it, as every other request is logged on its own.
    connect(
        &m_servers, &ServerThreads::refused, this,
        [this](const HttpRequest& request, const HttpResponse& response) {
            if (m_accessLog)
                m_accessLog->record(request, response, {}, {});
        },
        Qt::DirectConnection);
    for (const ResultPage& page : resultPages) {
        // A page never changes while the service runs: a browser may keep it and end
        // the next check on it without asking again. The redirection to it stays
        // no-store, so every check is asked. typ.htm names the suffixes on offer.
        m_pages.insert(QString::fromLatin1(page.path()),
                       {200,
                        {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/html; charset=utf-8")},
                         {QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff")},
                         {QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("max-age=86400")}},
                        page.answer == Answer::UnsupportedSuffix ? m_config.suffixes.refusalPage() : page.html()});
    }
}

CheckServer::~CheckServer() = default;

void CheckServer::useRegistryData(std::shared_ptr<const RegistryData> data)
{
    // Every suffix is every suffix of the new data, TLDs delegated since among them.
    if (m_config.suffixes.isAll())
        m_config.suffixes = SuffixChoice::all(data);
    m_config.data = data;
    if (m_registry)
        m_registry->useRegistryData(std::move(data));
}

Result<void> CheckServer::listen(const QHostAddress& address, quint16 port)
{
    if (!m_registry) {
        Result<std::unique_ptr<Registry>> registry = openRegistry(m_config);
        if (!registry)
            return Failure{registry.reason()};
        m_registry = std::make_unique<ChecksUnderWay>(std::move(*registry));
        m_web = std::make_unique<WebRoutes>(*m_registry, m_config.metrics, m_config.suffixes, PageFiles::folder(),
                                            m_clientChecks);
    }
    if (const Result<void> listening = m_servers.listen(address, port); !listening)
        return Failure{QStringLiteral("Der Prüfdienst kann nicht auf %1 hören: %2")
                           .arg(HostPort{address.toString(), port}.text(), listening.reason())};
    return {};
}

QString CheckServer::pageFailure() const
{
    return m_web ? m_web->pageFailure() : QString();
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

void CheckServer::stop(std::chrono::milliseconds drainTime)
{
    m_servers.stop();
    m_drain.start(drainTime);
}

quint16 CheckServer::serverPort() const
{
    return m_servers.serverPort();
}

DomainName CheckServer::requestedName(const QUrl& url, const SuffixChoice& offered)
{
    const QUrlQuery query(url);
    const QString key = CheckRequest::queryKey;
    if (query.queryItemValue(key, QUrl::FullyEncoded).size() > longestQueryValue)
        return DomainName(QStringView()); // empty, so no name
    return DomainName(query.queryItemValue(key, QUrl::FullyDecoded), offered);
}

HttpConnection::Respond CheckServer::recorded(const HttpRequest& request, HttpConnection::Respond respond)
{
    if (!m_accessLog)
        return respond;
    // Recorded with its answer, which a check may get long after this has returned.
    QElapsedTimer clock;
    clock.start();
    return [this, request, clock, respond = std::move(respond)](HttpResponse response) {
        m_accessLog->record(
            request, response, std::chrono::microseconds(clock.nsecsElapsed() / 1000),
            response.header(QByteArrayView(AnswerSources::header.data(), AnswerSources::header.size())));
        respond(std::move(response));
    };
}

std::optional<QString> CheckServer::plainRequestedName(QByteArrayView target)
{
    static const QByteArray prefix
        = QByteArray(CheckRequest::path.data(), CheckRequest::path.size()) + '?'
        + QByteArray(CheckRequest::queryKey.data(), CheckRequest::queryKey.size()) + '=';
    if (!target.startsWith(prefix) || target.size() - prefix.size() > longestQueryValue)
        return std::nullopt;
    const QByteArrayView value = target.sliced(prefix.size());
    const bool plain = std::all_of(value.begin(), value.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    });
    return plain ? std::optional(QString::fromLatin1(value)) : std::nullopt;
}

void CheckServer::serve(const HttpRequest& request, HttpConnection::Respond respond)
{
    respond = recorded(request, std::move(respond));
    if (const std::optional<QUrl> url = answerAtOnce(request, respond))
        serveWaiting(request, *url, std::move(respond));
}

void CheckServer::serveOnWorker(QObject* worker, const HttpRequest& request, HttpConnection::Respond respond)
{
    respond = recorded(request, std::move(respond));
    const std::optional<QUrl> url = answerAtOnce(request, respond);
    if (!url)
        return;
    // The registries, their limits and the metrics' text are this thread's alone; the
    // answer goes back to the connection's.
    // The worker goes on this thread, before the registry, which may still answer.
    QMetaObject::invokeMethod(this, [this, worker = QPointer(worker), request, url = *url, respond = std::move(respond)] {
        serveWaiting(request, url, [worker, respond](HttpResponse response) {
            if (worker)
                QMetaObject::invokeMethod(worker, [respond, response = std::move(response)] { respond(response); });
        });
    });
}

std::optional<QUrl> CheckServer::answerAtOnce(const HttpRequest& request, const HttpConnection::Respond& respond) const
{
    // HEAD is GET without the body, which the connection leaves out. Anything else
    // may be the web routes', on this thread.
    if (request.method != "GET" && request.method != "HEAD")
        return request.url();
    const std::optional<QString> plain = plainRequestedName(request.target);
    // A plain check that waits for its registry is the one request whose URL is read
    // only then; every other one is read here, once.
    const QUrl url = plain ? QUrl() : request.url();
    if (plain || url.path() == CheckRequest::path) {
        const DomainName name = plain ? DomainName(*plain, m_config.suffixes) : requestedName(url, m_config.suffixes);
        if (const std::optional<Answer> rejection = name.rejection()) {
            m_config.metrics->countCheck(*rejection, AnswerSource::None);
            respond(ResultRedirect::to(*rejection, AnswerSource::None, name.reason()));
            return std::nullopt;
        }
        const std::optional<std::pair<Answer, AnswerSource>> answer = m_registry->answerAtOnce(name);
        if (!answer)
            return plain ? request.url() : url;
        m_config.metrics->countCheck(answer->first, answer->second);
        respond(ResultRedirect::to(answer->first, answer->second));
        return std::nullopt;
    }
    const auto page = m_pages.constFind(url.path());
    if (page == m_pages.cend())
        return url;
    respond(*page);
    return std::nullopt;
}

void CheckServer::serveWaiting(const HttpRequest& request, const QUrl& url, HttpConnection::Respond respond)
{
    if (m_web && m_web->serve(request, url, respond))
        return;
    if (request.method != "GET" && request.method != "HEAD") {
        respond(HttpResponse::plain(404));
        return;
    }
    if (url.path() == CheckRequest::path) {
        // The answer may come long after this has returned, and the client may have
        // gone by then; respond then does nothing.
        m_registry->askWithSource(requestedName(url, m_config.suffixes), request.peer,
                                  [metrics = m_config.metrics, respond = std::move(respond)](
                                      Answer answer, AnswerSource source, const QString& reason) {
                                      metrics->countCheck(answer, source);
                                      respond(ResultRedirect::to(answer, source, reason));
                                  });
        return;
    }
    // For operators and their tools; neither is a check, nor counted as one.
    if (url.path() == u"/healthz") {
        respond(health());
        return;
    }
    if (url.path() == u"/metrics") {
        respond(operatorText(200, m_config.metrics->text(m_servers.connectionsOpen()),
                             QByteArray(PrometheusText::contentType.data(), PrometheusText::contentType.size())));
        return;
    }
    respond(HttpResponse::plain(404));
}

// 200 whenever the service is reached, since it then answers checks: also without
// Redis, when it answers from what this instance knows alone, which the text says.
HttpResponse CheckServer::health() const
{
    if (const std::optional<QDateTime> gone = m_config.metrics->redisGoneSince())
        return operatorText(200, QStringLiteral("bereit ohne Redis: seit %1 nicht erreichbar; diese Instanz "
                                                "antwortet mit ihren eigenen Antworten und ihrem Teil der "
                                                "Grenzen je Registrierungsstelle\n")
                                     .arg(gone->toString(Qt::ISODate))
                                     .toUtf8());
    return operatorText(200, QByteArrayLiteral("bereit\n"));
}

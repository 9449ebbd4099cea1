#pragma once

#include "core/Result.h"
#include "service/ChecksUnderWay.h"
#include "service/registry/DomainName.h"
#include "service/http/HttpConnection.h"
#include "service/http/HttpLimits.h"
#include "service/registry/RegistryConfig.h"
#include "service/ServerThreads.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

class AccessLog;
class QUrl;
class WebRoutes;

// The check service: "/cgi-bin/avelin/avelin.cgi?domain=NAME" redirects to the
// result page for NAME under "/avelin/"; beside it, on the same registry, the check
// page for browsers and the JSON API for programs (WebRoutes). Runs on the caller's
// event loop.
class CheckServer : public QObject
{
    Q_OBJECT

public:
    // http: what one client may ask of it, and for how long.
    explicit CheckServer(RegistryConfig config, const HttpLimits& http = {}, QObject* parent = nullptr);
    ~CheckServer() override;

    // Before listen: serves the connections on that many threads, which share the port,
    // the answers and the registries' limits; 1, this thread alone, unless set.
    void setWorkers(int workers) { m_servers.setThreads(workers); }
    // Reads the registry file, if one is configured, then listens; port 0 picks
    // a free one. Fails, in German, when either fails.
    Result<void> listen(const QHostAddress& address, quint16 port);
    quint16 serverPort() const;
    // From now on every request is recorded there.
    void setAccessLog(std::unique_ptr<AccessLog> log);
    // How many checks one client may have open at once through the page and the API;
    // before listen.
    void setClientChecks(int perClient) { m_clientChecks = perClient; }
    // A refreshed RDAP bootstrap: checks from now on go where it says.
    void useRegistryData(std::shared_ptr<const RegistryData> data);
    static constexpr int defaultClientChecks = 16;
    // Why the check page cannot be shown, once listening; empty when it can.
    QString pageFailure() const;
    // For the window that this service is built into, once it listens: the entries its
    // run will check next (Registry::lookAhead), and that it will check none of them.
    void lookAhead(const QStringList& upcoming);
    void dropLookAhead();
    // Stops taking connections and requests. Every check read so far, at the check
    // address, through the API or from the page, is answered: with its registry's answer
    // when that comes within drainTime, otherwise as "cannot tell" because the service
    // stops, and so is every name of a batch or a form not yet asked by then;
    // stopped() comes once each answer has gone out.
    void stop(std::chrono::milliseconds drainTime);
    int checksUnderWay() const { return m_registry ? m_registry->count() : 0; }

    static constexpr qsizetype longestQueryValue = 1000;
    // The name a check request's URL asks about, its query value decoded; a value
    // too long for any name is rejected as Syntax without decoding it.
    static DomainName requestedName(const QUrl& url, const SuffixChoice& offered = SuffixChoice::usual());
    // The same for a check's target as the window sends it, a name of letters, digits,
    // dots and hyphens that needs no decoding, read without a QUrl: most checks are
    // such, and the QUrl cost a third of each. nullopt for any other target.
    static std::optional<QString> plainRequestedName(QByteArrayView target);

signals:
    void stopped();

private:
    // The access log's record of the answer, around respond, on any thread.
    HttpConnection::Respond recorded(const HttpRequest& request, HttpConnection::Respond respond);
    void serve(const HttpRequest& request, HttpConnection::Respond respond);
    // On a worker's thread: what is answered at once there, the rest on this one.
    void serveOnWorker(QObject* worker, const HttpRequest& request, HttpConnection::Respond respond);
    // Answers what needs neither waiting nor this thread's state, from any thread: a
    // page, a refusal, a check the registry answers at once. For everything else the
    // request's URL, for serveWaiting; nullopt once it has answered.
    std::optional<QUrl> answerAtOnce(const HttpRequest& request, const HttpConnection::Respond& respond) const;
    void serveWaiting(const HttpRequest& request, const QUrl& url, HttpConnection::Respond respond);
    HttpResponse health() const;

    RegistryConfig m_config;
    // Each result page's answer, by its path.
    QHash<QString, HttpResponse> m_pages;
    // Every check, the page's and the API's too, asks through it.
    std::unique_ptr<ChecksUnderWay> m_registry;
    int m_clientChecks = defaultClientChecks;
    std::unique_ptr<WebRoutes> m_web;
    std::unique_ptr<AccessLog> m_accessLog;
    // From stop on: when the checks still under way are answered without their registry.
    QTimer m_drain;
    // Last, so that its threads have ended before anything they serve from goes.
    ServerThreads m_servers;
};

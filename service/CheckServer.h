#pragma once

#include "core/Result.h"
#include "service/DomainName.h"
#include "service/ServiceConfig.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QObject>
#include <QString>

#include <memory>

class AccessLog;
class QHttpServerRequest;
class QHttpServerResponder;
class QTcpServer;
class QUrl;
class Registry;

// The check service: "/cgi-bin/avelin/avelin.cgi?domain=NAME" redirects to the
// result page for NAME under "/avelin/". Runs on the caller's event loop.
class CheckServer : public QObject
{
    Q_OBJECT

public:
    explicit CheckServer(ServiceConfig config, QObject* parent = nullptr);
    ~CheckServer() override;

    // Reads the registry file, if one is configured, then listens; port 0 picks
    // a free one. Fails, in German, when either fails.
    Result<void> listen(const QHostAddress& address, quint16 port);
    quint16 serverPort() const;
    // From now on every request is recorded there.
    void setAccessLog(std::unique_ptr<AccessLog> log);

    static constexpr qsizetype longestQueryValue = 1000;
    // The name a check request's URL asks about, its query value decoded; a value
    // too long for any name is rejected as Syntax without decoding it.
    static DomainName requestedName(const QUrl& url);

private:
    void check(const QHttpServerRequest& request, QHttpServerResponder&& responder);
    void record(const QHttpServerRequest& request);

    ServiceConfig m_config;
    QHttpServer m_http;
    QTcpServer* m_tcpServer = nullptr;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<AccessLog> m_accessLog;
};

#pragma once

#include "ServiceConfig.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QObject>
#include <QString>

#include <memory>

class QHttpServerRequest;
class QHttpServerResponder;
class QTcpServer;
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
    // a free one. False, with a German errorString, when either fails.
    bool listen(const QHostAddress& address, quint16 port);
    quint16 serverPort() const;
    QString errorString() const { return m_errorString; }

    static constexpr qsizetype longestQueryValue = 1000;

private:
    void check(const QHttpServerRequest& request, QHttpServerResponder&& responder);

    ServiceConfig m_config;
    QHttpServer m_http;
    QTcpServer* m_tcpServer = nullptr;
    std::unique_ptr<Registry> m_registry;
    QString m_errorString;
};

#pragma once

#include "core/Result.h"
#include "core/DeadlineQueue.h"
#include "service/http/HttpConnection.h"
#include "service/http/HttpLimits.h"
#include "service/http/TcpListener.h"

#include <QHostAddress>
#include <QObject>

// The HTTP side of the check service, on QTcpServer: QHttpServer (Qt 6.4) reads
// every request whole, whatever its size, answers pipelined requests in the order
// they complete and never closes an idle connection, and none of that can be
// changed from outside it. This server holds a bounded number of connections, and
// when it holds as many as it may, it closes the one whose own deadline is nearest
// among those waiting for their client's next bytes (idle, or sending a head
// slowly) to take the next; when there is none, it stops accepting until one ends
// or waits so.
class HttpServer : public QObject
{
    Q_OBJECT

public:
    HttpServer(const HttpLimits& limits, HttpConnection::Handler handler, QObject* parent = nullptr);
    ~HttpServer() override;

    // The reason is Qt's own.
    Result<void> listen(const QHostAddress& address, quint16 port);
    quint16 serverPort() const { return m_tcpServer.serverPort(); }
    // The configured number, or fewer where the process may not open that many files.
    int connectionLimit() const { return m_connectionLimit; }
    int connectionsOpen() const { return m_held; }
    // Stops listening and reads no further request; each connection ends once the
    // requests it has read are answered, and then stopped() comes.
    void stop();

signals:
    void stopped();
    // A connection's client sent what is no request it takes (HttpConnection::refused).
    void refused(const HttpRequest& request, const HttpResponse& response);

private:
    void acceptConnections();
    void resumeAccepting();
    void reportStopped();

    HttpLimits m_limits;
    HttpConnection::Handler m_handler;
    TcpListener m_tcpServer;
    // The deadlines of the connections that wait for their client to send, and of
    // those that wait for it to take an answer.
    DeadlineQueue m_idleDeadlines;
    DeadlineQueue m_sendDeadlines;
    int m_connectionLimit;
    int m_held = 0;
    bool m_paused = false;
    bool m_stopping = false;
    bool m_stopped = false;
};

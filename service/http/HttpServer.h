#pragma once

#include "core/Result.h"
#include "core/DeadlineQueue.h"
#include "service/http/HttpConnection.h"
#include "service/http/HttpLimits.h"
#include "service/http/SocketPoller.h"
#include "service/http/TcpListener.h"

#include <QHostAddress>
#include <QObject>

#include <atomic>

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
    // sharing: the port is shared with the other servers of this process that listen
    // sharing it (TcpListener::listenSharing).
    Result<void> listen(const QHostAddress& address, quint16 port, bool sharing = false);
    quint16 serverPort() const { return m_tcpServer.serverPort(); }
    const HttpLimits& limits() const { return m_limits; }
    // From any thread.
    int connectionsOpen() const { return m_held.load(std::memory_order_relaxed); }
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
    // Every connection's socket, watched through one descriptor.
    SocketPoller m_poller;
    // The deadlines of the connections that wait for their client to send, and of
    // those that wait for it to take an answer.
    DeadlineQueue m_idleDeadlines;
    DeadlineQueue m_sendDeadlines;
    int m_connectionLimit;
    std::atomic<int> m_held = 0;
    bool m_paused = false;
    bool m_stopping = false;
    bool m_stopped = false;
};

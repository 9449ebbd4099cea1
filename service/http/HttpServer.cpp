#include "service/http/HttpServer.h"

#include <QTimer>

#include <climits>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

// Descriptors for everything but the clients' connections: the connections Qt has
// accepted and not yet handed over, the lookups' sockets, files. The limit must leave
// them: out of descriptors, Qt 6.4 takes the failed accept for a passing one and tries
// again at once, in a loop that takes a whole core.
constexpr int descriptorsKept = 256;

constexpr int listenBacklog = 511;

int descriptorLimit()
{
#ifdef Q_OS_UNIX
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return int(std::min<rlim_t>(limit.rlim_cur, INT_MAX));
#endif
    return INT_MAX;
}

} // namespace

HttpServer::HttpServer(const HttpLimits& limits, HttpConnection::Handler handler, QObject* parent)
    : QObject(parent),
      m_limits(limits),
      m_handler(std::move(handler)),
      m_connectionLimit(std::max(1, std::min(limits.connectionsHeld, descriptorLimit() - descriptorsKept)))
{
    connect(&m_tcpServer, &QTcpServer::newConnection, this, &HttpServer::acceptConnections);
    // On an error it does not take for a passing one, Qt stops accepting; it is
    // asked again a little later rather than never.
    connect(&m_tcpServer, &QTcpServer::acceptError, this, [this] {
        m_tcpServer.pauseAccepting();
        m_paused = true;
        QTimer::singleShot(std::chrono::seconds(1), this, &HttpServer::resumeAccepting);
    });
}

HttpServer::~HttpServer()
{
    // Before the deadline queues go, which they are entered in.
    qDeleteAll(findChildren<HttpConnection*>(Qt::FindDirectChildrenOnly));
}

Result<void> HttpServer::listen(const QHostAddress& address, quint16 port, bool sharing)
{
    if (sharing)
        return m_tcpServer.listenSharing(address, port, listenBacklog);
    // nginx's backlog: Qt's 50 drops the SYNs of a burst of new clients, which then
    // wait a second for their retry.
    m_tcpServer.setListenBacklogSize(listenBacklog);
    if (!m_tcpServer.listen(address, port))
        return Failure{m_tcpServer.errorString()};
    return {};
}

void HttpServer::acceptConnections()
{
    while (m_tcpServer.hasDescriptors()) {
        if (m_held >= m_connectionLimit && !m_idleDeadlines.expireEarliest()) {
            // Every connection held is busy; the next ones wait in the listen queue
            // until one ends or is idle.
            m_tcpServer.pauseAccepting();
            m_paused = true;
            return;
        }
        auto* connection = new HttpConnection(m_tcpServer.takeDescriptor(), m_poller, m_limits, m_idleDeadlines,
                                              m_sendDeadlines, m_handler, this);
        ++m_held;
        connect(connection, &HttpConnection::idle, this, &HttpServer::resumeAccepting);
        connect(connection, &HttpConnection::refused, this, &HttpServer::refused);
        connect(connection, &HttpConnection::closed, this, [this] {
            --m_held;
            if (m_stopping)
                reportStopped();
            else
                resumeAccepting();
        });
        connection->start();
    }
}

void HttpServer::stop()
{
    m_stopping = true;
    m_tcpServer.stop();
    for (HttpConnection* connection : findChildren<HttpConnection*>(Qt::FindDirectChildrenOnly))
        connection->finish();
    reportStopped();
}

void HttpServer::reportStopped()
{
    if (m_held == 0 && !std::exchange(m_stopped, true))
        emit stopped();
}

void HttpServer::resumeAccepting()
{
    if (!m_paused)
        return;
    m_paused = false;
    m_tcpServer.resumeAccepting();
    // Those accepted before the pause have no signal of their own; taken from the
    // event loop, since this may come in the middle of acceptConnections.
    QMetaObject::invokeMethod(this, &HttpServer::acceptConnections, Qt::QueuedConnection);
}

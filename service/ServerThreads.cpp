/*
 * Runs one HTTP server on the owner's thread and the others in workers, and presents them as one.
 * listen starts them in turn, the workers on the port the first one got, and counts them in
 * m_running; stop passes the request on to each. setThreads has to come before listen, which reads
 * the number of threads.
 */
#include "service/ServerThreads.h"

ServerThreads::ServerThreads(const HttpLimits& limits, HttpConnection::Handler here, HttpWorker::Handler onWorker,
                             QObject* parent)
    : QObject(parent),
      m_here(limits, std::move(here)),
      m_onWorker(std::move(onWorker))
{
    connect(&m_here, &HttpServer::stopped, this, &ServerThreads::reportStopped);
    connect(&m_here, &HttpServer::refused, this, &ServerThreads::refused);
}

ServerThreads::~ServerThreads() = default;

Result<void> ServerThreads::listen(const QHostAddress& address, quint16 port)
{
    const bool sharing = m_threadCount > 1;
    if (const Result<void> listening = m_here.listen(address, port, sharing); !listening)
        return listening;
    m_running = 1;
    // The others take the port the first one got.
    for (int i = 1; i < m_threadCount; ++i) {
        auto worker = std::make_unique<HttpWorker>(m_here.limits(), m_onWorker);
        if (const Result<void> listening = worker->listen(address, m_here.serverPort()); !listening)
            return listening;
        // Qt queues a signal emitted on another thread to this object's own, so m_running needs no
        // lock.
        connect(worker.get(), &HttpWorker::stopped, this, &ServerThreads::reportStopped);
        connect(worker.get(), &HttpWorker::refused, this, &ServerThreads::refused, Qt::DirectConnection);
        m_workers.push_back(std::move(worker));
        ++m_running;
    }
    return {};
}

int ServerThreads::connectionsOpen() const
{
    int open = m_here.connectionsOpen();
    for (const std::unique_ptr<HttpWorker>& worker : m_workers)
        open += worker->connectionsOpen();
    return open;
}

void ServerThreads::stop()
{
    m_here.stop();
    for (const std::unique_ptr<HttpWorker>& worker : m_workers)
        worker->stop();
}

void ServerThreads::reportStopped()
{
    // With three threads listening this goes 3, 2, 1, 0, and only the last report emits stopped().
    if (--m_running <= 0)
        emit stopped();
}

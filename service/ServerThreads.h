#pragma once

#include "core/Result.h"
#include "service/http/HttpConnection.h"
#include "service/http/HttpLimits.h"
#include "service/http/HttpServer.h"
#include "service/http/HttpWorker.h"

#include <QHostAddress>
#include <QObject>

#include <memory>
#include <vector>

// The service's HTTP servers: one on the owner's thread, and each further one on a
// thread of its own, all on the port the first one got. Kept together so that the
// check server listens, stops and counts its connections once, however many threads
// serve them.
class ServerThreads : public QObject
{
    Q_OBJECT

public:
    // here serves the owner's thread; onWorker each of the others, on its own.
    ServerThreads(const HttpLimits& limits, HttpConnection::Handler here, HttpWorker::Handler onWorker,
                  QObject* parent = nullptr);
    ~ServerThreads() override;

    // Before listen: how many threads serve; 1, the owner's alone, unless set.
    void setThreads(int threads) { m_threadCount = threads; }
    // The first listens on port, 0 picking a free one, and the others share the port it
    // got. The reason of the first that fails is Qt's own.
    Result<void> listen(const QHostAddress& address, quint16 port);
    quint16 serverPort() const { return m_here.serverPort(); }
    // From every thread together.
    int connectionsOpen() const;
    // HttpServer::stop on every thread; stopped() comes once each has stopped.
    void stop();

signals:
    void stopped();
    // HttpServer::refused, on the thread of the server that refused it.
    void refused(const HttpRequest& request, const HttpResponse& response);

private:
    void reportStopped();

    HttpServer m_here;
    HttpWorker::Handler m_onWorker;
    int m_threadCount = 1;
    std::vector<std::unique_ptr<HttpWorker>> m_workers;
    // Those listening that have not stopped yet.
    int m_running = 0;
};

/*
 * Runs an HttpServer on a thread of its own by posting calls to m_context, an object that was
 * moved there. Construction, listen and destruction block until the posted call has run, while
 * stop only queues it. The thread's event loop must therefore run from the constructor until the
 * server has been deleted.
 */
#include "service/http/HttpWorker.h"
#include "service/http/HttpServer.h"

HttpWorker::HttpWorker(const HttpLimits& limits, Handler handler, QObject* parent)
    : QObject(parent)
{
    m_context.moveToThread(&m_thread);
    m_thread.start();
    // The server's timers and notifiers belong to the thread that makes them.
    QMetaObject::invokeMethod(
        &m_context,
        [this, limits, handler = std::move(handler)] {
            m_server = new HttpServer(limits, [this, handler](const HttpRequest& request,
                                                              HttpConnection::Respond respond) {
                handler(&m_context, request, std::move(respond));
            });
        },
        Qt::BlockingQueuedConnection);
    connect(m_server, &HttpServer::stopped, this, &HttpWorker::stopped);
    // Told on the worker's thread, as its requests are logged there.
    connect(m_server, &HttpServer::refused, this, &HttpWorker::refused, Qt::DirectConnection);
}

HttpWorker::~HttpWorker()
{
    // Comes before quit(), while the loop can still run the call: the server's timers and
    // notifiers have to be deleted on the thread they belong to.
    QMetaObject::invokeMethod(&m_context, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

Result<void> HttpWorker::listen(const QHostAddress& address, quint16 port)
{
    Result<void> listening = Failure{QString()};
    // Blocking until the lambda has run is what lets it capture this method's locals by reference.
    QMetaObject::invokeMethod(
        &m_context, [&] { listening = m_server->listen(address, port, true); }, Qt::BlockingQueuedConnection);
    return listening;
}

int HttpWorker::connectionsOpen() const
{
    return m_server->connectionsOpen();
}

void HttpWorker::stop()
{
    QMetaObject::invokeMethod(&m_context, [this] { m_server->stop(); });
}

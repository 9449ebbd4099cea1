#pragma once

#include "core/Result.h"
#include "service/http/HttpConnection.h"
#include "service/http/HttpLimits.h"

#include <QHostAddress>
#include <QObject>
#include <QThread>

class HttpServer;

// An HttpServer on a thread of its own, sharing its port with the process's others:
// the handler runs on that thread, and gets an object that lives there for what is
// to come back to it. Created, listened to, stopped and deleted from the owner's thread.
class HttpWorker : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(QObject* context, const HttpRequest&, HttpConnection::Respond)>;

    HttpWorker(const HttpLimits& limits, Handler handler, QObject* parent = nullptr);
    // Ends the thread, and with it every connection still open.
    ~HttpWorker() override;

    // Listens sharing the port (HttpServer::listen); once it returns, the worker serves.
    Result<void> listen(const QHostAddress& address, quint16 port);
    int connectionsOpen() const;
    // HttpServer::stop on the worker's thread; stopped() comes once it has stopped.
    void stop();

signals:
    void stopped();
    // On the worker's thread: HttpServer::refused.
    void refused(const HttpRequest& request, const HttpResponse& response);

private:
    QThread m_thread;
    QObject m_context;
    // Made, used and deleted on the worker's thread.
    HttpServer* m_server = nullptr;
};

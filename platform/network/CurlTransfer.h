#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <curl/curl.h>

class QSocketNotifier;

// One HTTP GET at a time through libcurl's multi interface, driven by the event
// loop of the thread that owns it: socket notifiers watch libcurl's sockets and
// one timer keeps its timeouts, so that a request never passes to another thread
// and back. Redirections are not followed here; the connection stays open from
// one request to the next.
class CurlTransfer : public QObject
{
    Q_OBJECT

public:
    struct Response
    {
        long status = 0;
        // Where a redirection leads, already resolved against the request's address;
        // empty when the response names no target.
        QByteArray location;
        QByteArrayList cacheControl; // one entry for each field line
        QByteArray age;
    };

    explicit CurlTransfer(QObject* parent = nullptr);
    ~CurlTransfer() override;

    // Replaces a transfer still in progress. proxy is what libcurl takes: empty for
    // a direct connection, otherwise "scheme://[user:password@]host:port". Once it
    // has started, finished() follows.
    Result<void> start(const QByteArray& url, const QByteArray& proxy);
    // Drops the transfer in progress, if any: its finished() never comes.
    void abort();

signals:
    // Always from the event loop, never from inside start(). The body has been
    // read off the connection and thrown away.
    void finished(const Result<CurlTransfer::Response>& response);

private:
    struct SocketWatch
    {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
        int wanted = CURL_POLL_NONE; // as libcurl last asked
    };

    static int socketChanged(CURL* easy, curl_socket_t socket, int what, void* transfer, void* socketData);
    static int timerChanged(CURLM* multi, long timeoutMs, void* transfer);
    void watch(curl_socket_t socket, int what);
    void updateNotifiers();
    void act(curl_socket_t socket, int events);
    void finishIfDone();
    Response response() const;

    CURLM* m_multi = nullptr;
    CURL* m_easy = nullptr;
    bool m_running = false;
    QTimer m_timer;
    QHash<curl_socket_t, SocketWatch> m_sockets;
    char m_error[CURL_ERROR_SIZE] = {};
};

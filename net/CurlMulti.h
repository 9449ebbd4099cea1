#pragma once

#include "core/Result.h"
#include "net/QueuedCall.h"
#include "net/SocketWatch.h"

#include <QObject>
#include <QTimer>

#include <curl/curl.h>

// libcurl's multi interface, driven by the event loop of the thread that owns it:
// socket notifiers watch libcurl's sockets and one timer keeps its timeouts, so
// that a request never passes to another thread and back. It runs any number of
// CurlTransfers at once and keeps each host's connections open for the next
// transfer there. It must outlive its transfers, and is not to be deleted from
// inside one's finished(): deleteLater() it.
class CurlMulti : public QObject
{
    Q_OBJECT

public:
    explicit CurlMulti(QObject* parent = nullptr);
    ~CurlMulti() override;

private:
    friend class CurlTransfer;

    // A CurlTransfer's easy handle, whose CURLOPT_PRIVATE names the transfer. The
    // request goes out at once; the transfer hears of its end from the event loop.
    Result<void> add(CURL* easy);
    // Closes the connection of a transfer still in progress.
    void remove(CURL* easy);

    static int socketChanged(CURL* easy, curl_socket_t socket, int what, void* multi, void* socketData);
    static int timerChanged(CURLM* multi, long timeoutMs, void* self);
    void act(curl_socket_t socket, int events);
    void finishDone();

    CURLM* m_multi = nullptr;
    QTimer m_timer;
    SocketWatch m_sockets;
    // What libcurl finished within a call of ours, told from the event loop.
    QueuedCall m_finishLater;
    int m_transfers = 0; // added and not yet removed
};

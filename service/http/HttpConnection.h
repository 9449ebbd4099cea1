#pragma once

#include "core/DeadlineQueue.h"
#include "service/http/HttpLimits.h"
#include "service/http/HttpRequest.h"
#include "service/http/HttpRequestReader.h"
#include "service/http/HttpResponse.h"

#include <QHostAddress>
#include <QObject>

#include <deque>
#include <functional>

class QTcpSocket;

// One client's connection: its requests read in turn, answered in the order they
// came (RFC 9112 9.3.2) however long each takes, and the connection closed when the
// client said so, sent what cannot be a request, or keeps it waiting too long.
class HttpConnection : public QObject
{
    Q_OBJECT

public:
    // Answers one request, at once or later; once the connection is gone it does nothing.
    using Respond = std::function<void(HttpResponse)>;
    using Handler = std::function<void(const HttpRequest&, Respond)>;

    // Takes the socket. The deadlines of waits for the client's next bytes go into
    // idleDeadlines, those of waits for it to take an answer into sendDeadlines. The
    // handler and the queues must outlive the connection.
    HttpConnection(QTcpSocket* socket, const HttpLimits& limits, DeadlineQueue& idleDeadlines,
                   DeadlineQueue& sendDeadlines, const Handler& handler, QObject* parent = nullptr);
    ~HttpConnection() override;

    // Reads the client's first request, once the signals are connected: the
    // connection may close, or even answer, before start returns.
    void start();

    // Ends the connection at once, unanswered requests and all.
    void close();
    // Reads no further request: the connection ends once the requests it has read are
    // answered, at once when there are none.
    void finish();

signals:
    // The connection has nothing to do until its client sends more, and its deadline
    // in idleDeadlines runs.
    void idle();
    // Once; the connection deletes itself afterwards.
    void closed();
    // The client's bytes were no request the connection takes: what was read of it,
    // and the answer it gets.
    void refused(const HttpRequest& request, const HttpResponse& response);

private:
    struct Reply
    {
        bool isReady = false;
        bool closes = false;
        bool isHttp10 = false;
        bool withBody = true;
        QByteArray bytes;
    };
    // What the connection waits for; each has its own deadline.
    enum class Wait { Nothing, Head, NextRequest, Client, Linger };

    void pump();
    bool writeReadyReplies();
    bool readRequest();
    void answer(quint64 sequence, const HttpResponse& response);
    void startClosing();
    void drain();
    void holdReading(bool hold);
    void shutDownWrites();
    void watch();

    QTcpSocket* m_socket;
    const HttpLimits& m_limits;
    DeadlineQueue& m_idleDeadlines;
    DeadlineQueue& m_sendDeadlines;
    const Handler& m_handler;
    HttpRequestReader m_reader;
    QHostAddress m_peer;
    // One for each request read and not yet sent, in the order of the requests.
    std::deque<Reply> m_replies;
    // The sequence number of the request whose reply is first in m_replies.
    quint64 m_sent = 0;
    bool m_pumping = false;
    // No more requests are read: the last one asked to close, or the bytes were refused.
    bool m_readAll = false;
    bool m_closing = false;
    bool m_lingering = false;
    bool m_writesShutDown = false;
    bool m_closed = false;
    bool m_holding = false;
    // The byte put back while reading is held.
    bool m_filler = false;
    Wait m_wait = Wait::Nothing;
    DeadlineQueue::Deadline m_deadline;
    // While lingering, besides the linger deadline: from the client's last bytes on.
    DeadlineQueue::Deadline m_quiet;
};

#pragma once

#include "core/DeadlineQueue.h"
#include "service/http/ClientSocket.h"
#include "service/http/HttpLimits.h"
#include "service/http/HttpRequest.h"
#include "service/http/HttpRequestReader.h"
#include "service/http/HttpResponse.h"
#include "service/http/ReplyQueue.h"

#include <QHostAddress>
#include <QObject>

#include <functional>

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

    // Takes the connected descriptor, watched by the poller. The deadlines of waits for the client's next bytes go into
    // idleDeadlines, those of waits for it to take an answer into sendDeadlines. The
    // poller, the handler and the queues must outlive the connection.
    HttpConnection(qintptr descriptor, SocketPoller& poller, const HttpLimits& limits, DeadlineQueue& idleDeadlines,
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
    // What the connection waits for; each has its own deadline.
    enum class Wait { Nothing, Head, NextRequest, Client, Linger };

    void pump();
    bool writeReadyReplies();
    bool readRequest();
    // More of the client's bytes into the reader, if it has sent any.
    bool receive();
    void answer(quint64 sequence, const HttpResponse& response);
    void startClosing();
    void drain();
    void shutDownWrites();
    void watch();
    // The client's bytes are read while a request may be taken, or while lingering;
    // otherwise they wait in the kernel, whose full window stops the client.
    bool wantsToRead() const;

    ClientSocket m_socket;
    const HttpLimits& m_limits;
    DeadlineQueue& m_idleDeadlines;
    DeadlineQueue& m_sendDeadlines;
    const Handler& m_handler;
    HttpRequestReader m_reader;
    // One for each request read and not yet sent.
    ReplyQueue m_replies;
    bool m_pumping = false;
    // No more requests are read: the last one asked to close, or the bytes were refused.
    bool m_readAll = false;
    bool m_closing = false;
    bool m_lingering = false;
    bool m_writesShutDown = false;
    bool m_closed = false;
    // The connection ends once what is queued has gone.
    bool m_closeWhenSent = false;
    // The client sends nothing more; it may still read what it is owed.
    bool m_clientEnded = false;
    Wait m_wait = Wait::Nothing;
    DeadlineQueue::Deadline m_deadline;
    // While lingering, besides the linger deadline: from the client's last bytes on.
    DeadlineQueue::Deadline m_quiet;
};

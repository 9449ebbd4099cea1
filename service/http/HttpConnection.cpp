#include "service/http/HttpConnection.h"

#include <QPointer>

#include <array>

namespace {

// What one read takes at most. Beyond it, and beyond what the reader takes, the
// client's bytes wait in the kernel, whose full window stops the client.
constexpr qsizetype readAhead = 16 * 1024;

// Every connection of a thread reads through the same buffer: the reader keeps only
// what it takes, and an idle connection holds nothing.
char* readBuffer()
{
    thread_local std::array<char, readAhead> buffer;
    return buffer.data();
}

} // namespace

HttpConnection::HttpConnection(qintptr descriptor, SocketPoller& poller, const HttpLimits& limits, DeadlineQueue& idleDeadlines,
                               DeadlineQueue& sendDeadlines, const Handler& handler, QObject* parent)
    : QObject(parent),
      m_socket(descriptor, poller),
      m_limits(limits),
      m_idleDeadlines(idleDeadlines),
      m_sendDeadlines(sendDeadlines),
      m_handler(handler),
      m_reader(limits)
{
    connect(&m_socket, &ClientSocket::readable, this, &HttpConnection::pump);
    connect(&m_socket, &ClientSocket::bytesWritten, this, [this] {
        // The client takes what it is sent: its time to take the rest starts anew.
        if (m_wait == Wait::Client)
            m_wait = Wait::Nothing;
        pump();
    });
    connect(&m_socket, &ClientSocket::gone, this, &HttpConnection::close);
}

void HttpConnection::start()
{
    watch();
    // The request may have come with the connection. Read at once, it makes the
    // connection busy before the server, at its limit, looks for an idle one to close.
    pump();
}

HttpConnection::~HttpConnection()
{
    m_socket.disconnect(this);
}

void HttpConnection::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_deadline.cancel();
    m_quiet.cancel();
    m_replies.clear();
    m_socket.disconnect(this);
    m_socket.close();
    emit closed();
    deleteLater();
}

void HttpConnection::finish()
{
    if (m_closed || m_closing)
        return;
    m_readAll = true;
    if (!m_replies.isEmpty()) {
        m_replies.closeAfterLast();
        return;
    }
    if (m_socket.bytesToWrite() == 0) {
        close();
        return;
    }
    startClosing();
    pump();
}

void HttpConnection::pump()
{
    if (m_closed || m_pumping)
        return;
    m_pumping = true;
    if (m_lingering) {
        drain();
    } else {
        bool progress = true;
        while (progress && !m_closing && !m_closed) {
            progress = writeReadyReplies();
            if (!m_closing && !m_closed)
                progress = readRequest() || progress;
        }
        // A client that sends nothing more gets what it is owed, then the end.
        if (m_clientEnded && !m_closing && !m_closed && m_replies.isEmpty())
            startClosing();
        if (m_closeWhenSent && !m_closed && m_socket.bytesToWrite() == 0)
            close();
    }
    m_pumping = false;
    if (m_closed)
        return;
    watch();
    m_socket.setReading(wantsToRead());
}

bool HttpConnection::wantsToRead() const
{
    if (m_clientEnded)
        return false;
    if (m_lingering)
        return true;
    return !m_readAll && !m_closing && m_replies.size() < m_limits.pipelinedRequests
        && m_socket.bytesToWrite() < m_limits.unsentBytes && m_reader.room() > 0;
}

bool HttpConnection::writeReadyReplies()
{
    bool wrote = false;
    while (std::optional<ReplyQueue::Ready> reply = m_replies.takeReady()) {
        m_socket.write(reply->bytes);
        wrote = true;
        if (reply->closes) {
            startClosing();
            break;
        }
    }
    // Every answer ready goes in one write, sent now rather than on the socket's next
    // write notification: that costs another pass through the event loop per answer.
    if (wrote)
        m_socket.flush();
    return wrote;
}

// One request, when the client has sent one and the connection may take it.
bool HttpConnection::readRequest()
{
    if (m_readAll || m_replies.size() >= m_limits.pipelinedRequests
        || m_socket.bytesToWrite() >= m_limits.unsentBytes)
        return false;
    for (;;) {
        if (std::optional<HttpRequest> request = m_reader.next()) {
            request->peer = m_socket.peerAddress();
            const quint64 sequence = m_replies.expect(*request);
            m_readAll = !request->keepAlive;
            m_handler(*request, [connection = QPointer(this), sequence](HttpResponse response) {
                if (connection)
                    connection->answer(sequence, response);
            });
            return true;
        }
        if (m_reader.refusal() != 0) {
            const HttpResponse refusal = HttpResponse::plain(m_reader.refusal());
            m_replies.refuse(refusal.toBytes(false, false, true));
            m_readAll = true;
            HttpRequest request = m_reader.headSoFar();
            request.peer = m_socket.peerAddress();
            emit refused(request, refusal);
            return true;
        }
        if (!receive())
            return false;
    }
}

bool HttpConnection::receive()
{
    const qsizetype room = std::min(m_reader.room(), readAhead);
    if (room <= 0 || m_clientEnded || !m_socket.mayHaveMore())
        return false;
    qsizetype got = 0;
    switch (m_socket.read(readBuffer(), room, got)) {
    case ClientSocket::Read::Bytes:
        m_reader.append(QByteArrayView(readBuffer(), got));
        return true;
    case ClientSocket::Read::Nothing:
        return false;
    case ClientSocket::Read::End:
        // What was read whole is answered; a head begun is not.
        m_clientEnded = true;
        m_readAll = true;
        return false;
    case ClientSocket::Read::Gone:
        close();
        return false;
    }
    return false;
}

void HttpConnection::answer(quint64 sequence, const HttpResponse& response)
{
    if (!m_closed && m_replies.answer(sequence, response))
        pump();
}

void HttpConnection::startClosing()
{
    m_closing = true;
    // Closed with unread bytes, the socket would reset the connection, and the client
    // could lose the answer before reading it: the connection is shut for writing
    // instead, and the bytes are read and dropped while the client still sends, up to
    // the linger deadline. What the reader holds is read already, and resets nothing.
    qsizetype got = 0;
    const ClientSocket::Read read = m_clientEnded ? ClientSocket::Read::End
                                                  : m_socket.read(readBuffer(), readAhead, got);
    if (read == ClientSocket::Read::Bytes)
        m_lingering = true;
    else
        m_closeWhenSent = true;
}

// What the client still sends after the last answer goes unread. Once it has sent
// nothing for a moment after the answer has gone, the connection ends: a close now
// can no longer reset it before the answer is read.
void HttpConnection::drain()
{
    if (!m_writesShutDown && m_socket.bytesToWrite() == 0)
        shutDownWrites();
    bool received = false;
    for (;;) {
        qsizetype got = 0;
        const ClientSocket::Read read = m_socket.read(readBuffer(), readAhead, got);
        if (read == ClientSocket::Read::End || read == ClientSocket::Read::Gone) {
            close();
            return;
        }
        if (read == ClientSocket::Read::Nothing)
            break;
        received = true;
        if (!m_socket.mayHaveMore())
            break;
    }
    if (m_writesShutDown && (received || !m_quiet.isPending()))
        m_quiet = m_idleDeadlines.schedule(m_limits.lingerQuietTime, [this] { close(); });
}

// The end of the stream tells the client that the answer is all it gets, while its
// further bytes are still taken.
void HttpConnection::shutDownWrites()
{
    m_writesShutDown = true;
    m_socket.shutDownWrites();
}

void HttpConnection::watch()
{
    if (m_closed)
        return;
    Wait wait = Wait::Nothing;
    std::chrono::milliseconds after{};
    if (m_socket.bytesToWrite() > 0) {
        wait = Wait::Client;
        after = m_limits.sendTimeout;
    } else if (m_lingering) {
        wait = Wait::Linger;
        after = m_limits.lingerTimeout;
    } else if (m_closing || !m_replies.isEmpty()) {
        // Every answer comes within the lookup's own deadline.
        wait = Wait::Nothing;
    } else if (m_reader.isEmpty() && m_replies.taken() > 0) {
        wait = Wait::NextRequest;
        after = m_limits.keepAliveTimeout;
    } else {
        wait = Wait::Head;
        after = m_limits.headerTimeout;
    }
    // A wait that goes on keeps its deadline: a head sent a byte at a time still has
    // to be complete within the header timeout.
    if (wait == m_wait)
        return;
    m_wait = wait;
    if (wait == Wait::Nothing) {
        m_deadline.cancel();
        return;
    }
    const bool isIdle = wait != Wait::Client;
    m_deadline = (isIdle ? m_idleDeadlines : m_sendDeadlines).schedule(after, [this] { close(); });
    if (isIdle)
        emit idle();
}

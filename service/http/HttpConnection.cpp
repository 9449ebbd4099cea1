#include "service/http/HttpConnection.h"

#include <QPointer>
#include <QTcpSocket>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace {

// What Qt reads ahead of the reader; beyond it the client's bytes wait in the kernel,
// whose full window stops the client.
constexpr qint64 readAhead = 16 * 1024;

} // namespace

HttpConnection::HttpConnection(QTcpSocket* socket, const HttpLimits& limits, DeadlineQueue& idleDeadlines,
                               DeadlineQueue& sendDeadlines, const Handler& handler, QObject* parent)
    : QObject(parent),
      m_socket(socket),
      m_limits(limits),
      m_idleDeadlines(idleDeadlines),
      m_sendDeadlines(sendDeadlines),
      m_handler(handler),
      m_reader(limits)
{
    m_socket->setParent(this);
    m_socket->setReadBufferSize(readAhead);
    // Answers are small and each one is awaited: no waiting to fill a packet.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // A client over IPv4 on a dual-stack socket is the same client as over IPv4 alone.
    bool isIpv4 = false;
    const quint32 ipv4 = m_socket->peerAddress().toIPv4Address(&isIpv4);
    m_peer = isIpv4 ? QHostAddress(ipv4) : m_socket->peerAddress();
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::pump);
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        // The client takes what it is sent: its time to take the rest starts anew.
        if (m_wait == Wait::Client)
            m_wait = Wait::Nothing;
        pump();
    });
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::close);
}

void HttpConnection::start()
{
    watch();
    // The request may have come with the connection. Read at once, it makes the
    // connection busy before the server, at its limit, looks for an idle one to close.
    if (!m_socket->waitForReadyRead(0))
        pump();
}

HttpConnection::~HttpConnection()
{
    m_socket->disconnect(this);
}

void HttpConnection::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_deadline.cancel();
    m_quiet.cancel();
    m_replies.clear();
    m_socket->disconnect(this);
    m_socket->abort();
    emit closed();
    deleteLater();
}

void HttpConnection::finish()
{
    if (m_closed || m_closing)
        return;
    m_readAll = true;
    if (!m_replies.empty()) {
        // The last answer says that the connection closes, unless it is made already.
        m_replies.back().closes = true;
        return;
    }
    if (m_socket->bytesToWrite() == 0) {
        close();
        return;
    }
    // Without the byte put back while reading is held, which startClosing would take
    // for one the client sent.
    holdReading(false);
    startClosing();
    pump();
}

void HttpConnection::pump()
{
    if (m_closed || m_pumping)
        return;
    m_pumping = true;
    holdReading(false);
    if (m_lingering) {
        drain();
    } else {
        bool progress = true;
        while (progress && !m_closing) {
            progress = writeReadyReplies();
            if (!m_closing)
                progress = readRequest() || progress;
        }
    }
    m_pumping = false;
    watch();
    holdReading(!m_closed && !m_lingering && (!m_replies.empty() || m_socket->bytesToWrite() > 0));
}

// Qt reads ahead of the reader up to the end of the client's stream, takes that end
// for the whole connection's and closes the socket, writes and all: a client that
// half-closes after its request (`nc -N`) would never get the answer. So while an
// answer is owed, Qt reads nothing more from the kernel: its buffer counts as full at
// what it holds, and when it holds nothing, a byte is put back for the while. The
// client's further requests wait in the kernel until the answers owed have gone.
void HttpConnection::holdReading(bool hold)
{
    if (hold == m_holding)
        return;
    m_holding = hold;
    if (hold) {
        m_filler = m_socket->bytesAvailable() == 0;
        if (m_filler)
            m_socket->ungetChar('\0');
        m_socket->setReadBufferSize(m_socket->bytesAvailable());
    } else {
        if (std::exchange(m_filler, false))
            m_socket->skip(1);
        m_socket->setReadBufferSize(readAhead);
    }
}

bool HttpConnection::writeReadyReplies()
{
    bool wrote = false;
    while (!m_replies.empty() && m_replies.front().isReady) {
        const Reply reply = std::move(m_replies.front());
        m_replies.pop_front();
        ++m_sent;
        m_socket->write(reply.bytes);
        wrote = true;
        if (reply.closes) {
            startClosing();
            break;
        }
    }
    // Sent now rather than on the socket's next write notification: that costs another
    // pass through the event loop, and with the glib dispatcher two wake-ups, per
    // answer, which made a keep-alive client three times slower.
    if (wrote)
        m_socket->flush();
    return wrote;
}

// One request, when the client has sent one and the connection may take it.
bool HttpConnection::readRequest()
{
    if (m_readAll || m_replies.size() >= std::size_t(m_limits.pipelinedRequests)
        || m_socket->bytesToWrite() >= m_limits.unsentBytes)
        return false;
    for (;;) {
        if (std::optional<HttpRequest> request = m_reader.next()) {
            request->peer = m_peer;
            m_replies.push_back({.closes = !request->keepAlive,
                                 .isHttp10 = request->isHttp10,
                                 .withBody = request->method != "HEAD",
                                 .bytes = {}});
            m_readAll = !request->keepAlive;
            const quint64 sequence = m_sent + m_replies.size() - 1;
            m_handler(*request, [connection = QPointer(this), sequence](HttpResponse response) {
                if (connection)
                    connection->answer(sequence, response);
            });
            return true;
        }
        if (m_reader.refusal() != 0) {
            const HttpResponse refusal = HttpResponse::plain(m_reader.refusal());
            m_replies.push_back({.isReady = true, .closes = true, .bytes = refusal.toBytes(false, false, true)});
            m_readAll = true;
            HttpRequest request = m_reader.headSoFar();
            request.peer = m_peer;
            emit refused(request, refusal);
            return true;
        }
        const qint64 take = std::min<qint64>(m_reader.room(), m_socket->bytesAvailable());
        if (take <= 0)
            return false;
        m_reader.append(m_socket->read(take));
    }
}

void HttpConnection::answer(quint64 sequence, const HttpResponse& response)
{
    if (m_closed || sequence < m_sent || sequence - m_sent >= m_replies.size())
        return;
    Reply& reply = m_replies[sequence - m_sent];
    if (reply.isReady)
        return;
    reply.bytes = response.toBytes(reply.isHttp10, !reply.closes, reply.withBody);
    reply.isReady = true;
    pump();
}

void HttpConnection::startClosing()
{
    m_closing = true;
    // Closed with unread bytes, the socket would reset the connection, and the client
    // could lose the answer before reading it: the connection is shut for writing
    // instead, and the bytes are read and dropped while the client still sends, up to
    // the linger deadline. What the reader holds is read already, and resets nothing.
    if (m_socket->bytesAvailable() == 0)
        m_socket->disconnectFromHost();
    else
        m_lingering = true;
}

// What the client still sends after the last answer goes unread. Once it has sent
// nothing for a moment after the answer has gone, the connection ends: a close now
// can no longer reset it before the answer is read.
void HttpConnection::drain()
{
    if (!m_writesShutDown && m_socket->bytesToWrite() == 0)
        shutDownWrites();
    const bool received = !m_socket->readAll().isEmpty();
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        close();
        return;
    }
    if (m_writesShutDown && (received || !m_quiet.isPending()))
        m_quiet = m_idleDeadlines.schedule(m_limits.lingerQuietTime, [this] { close(); });
}

// Qt has no half-close. The end of the stream tells the client that the answer is
// all it gets, while its further bytes are still taken.
void HttpConnection::shutDownWrites()
{
    m_writesShutDown = true;
#ifdef Q_OS_WIN
    ::shutdown(SOCKET(m_socket->socketDescriptor()), SD_SEND);
#else
    ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
#endif
}

void HttpConnection::watch()
{
    if (m_closed)
        return;
    Wait wait = Wait::Nothing;
    std::chrono::milliseconds after{};
    if (m_socket->bytesToWrite() > 0) {
        wait = Wait::Client;
        after = m_limits.sendTimeout;
    } else if (m_lingering) {
        wait = Wait::Linger;
        after = m_limits.lingerTimeout;
    } else if (m_closing || !m_replies.empty()) {
        // Every answer comes within the lookup's own deadline.
        wait = Wait::Nothing;
    } else if (m_reader.isEmpty() && m_socket->bytesAvailable() == 0 && m_sent > 0) {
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

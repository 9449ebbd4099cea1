/*
 * Builds HTTP requests as plain bytes, sends them over one TCP connection and parses what comes
 * back. The static builders only return bytes, so a test can alter, join or cut them before
 * send(). next() gathers whatever the socket has into m_received, and take() cuts one complete
 * response off its front. Bytes of a following response stay there for the next call.
 */
#include "tests/service/RawHttpConnection.h"

#include <QTest>

#include <sys/socket.h>

namespace {

constexpr int longestWait = 10000;

} // namespace

QString RawResponse::page() const
{
    // A 302 to "/a/free.htm" gives "free.htm", a 404 gives "404". A location without a slash is
    // kept whole, as lastIndexOf() then gives -1 and the cut starts at 0.
    if (status != 302)
        return QString::number(status);
    const QByteArray location = headers.value("location");
    return QString::fromLatin1(location.sliced(location.lastIndexOf('/') + 1));
}

RawHttpConnection::RawHttpConnection(quint16 port, const QHostAddress& from)
{
    // The source address has to be set before connecting; a null one leaves the choice to the
    // system.
    if (!from.isNull())
        m_socket.bind(from);
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    m_socket.waitForConnected(longestWait);
}

QByteArray RawHttpConnection::request(const QByteArray& target, const QByteArray& extraHeaders,
                                      const QByteArray& method)
{
    return method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
}

QByteArray RawHttpConnection::check(const QByteArray& name, const QByteArray& extraHeaders)
{
    return request("/cgi-bin/avelin/avelin.cgi?domain=" + name, extraHeaders);
}

QByteArray RawHttpConnection::post(const QByteArray& target, const QByteArray& body, const QByteArray& extraHeaders)
{
    return request(target, extraHeaders + "Content-Length: " + QByteArray::number(body.size()) + "\r\n", "POST")
        + body;
}

void RawHttpConnection::send(const QByteArray& bytes)
{
    m_socket.write(bytes);
    m_socket.flush();
}

void RawHttpConnection::halfClose()
{
    // Bytes still in Qt's own buffer could not be sent after the shutdown. It acts on the
    // descriptor alone, so QTcpSocket still counts as connected and goes on reading.
    m_socket.waitForBytesWritten(longestWait);
    ::shutdown(int(m_socket.socketDescriptor()), SHUT_WR);
}

std::optional<RawResponse> RawHttpConnection::next(bool withBody)
{
    // The server runs on this thread's event loop: it answers only while this waits.
    std::optional<RawResponse> response;
    const bool settled = QTest::qWaitFor(
        [&] {
            // Reads before looking at the state, so that a response arriving together with the
            // close is still returned.
            m_received += m_socket.readAll();
            response = take(withBody);
            return response || m_socket.state() != QAbstractSocket::ConnectedState;
        },
        longestWait);
    return settled ? response : std::nullopt;
}

bool RawHttpConnection::waitForClose()
{
    return QTest::qWaitFor([&] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, longestWait);
}

std::optional<RawResponse> RawHttpConnection::take(bool withBody)
{
    const qsizetype headEnd = m_received.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    const QList<QByteArray> lines = m_received.first(headEnd).split('\n');
    RawResponse response;
    // "HTTP/1.1 302 Found" gives 302. The '\r' left on the header lines by the split goes with
    // trimmed().
    response.status = lines.first().split(' ').value(1).toInt();
    for (const QByteArray& line : lines.sliced(1)) {
        const qsizetype colon = line.indexOf(':');
        response.headers.insert(line.first(colon).toLower(), line.sliced(colon + 1).trimmed());
    }
    // Without a Content-Length the length is 0 and the body empty.
    const qsizetype length = withBody ? response.headers.value("content-length").toLongLong() : 0;
    if (m_received.size() < headEnd + 4 + length)
        return std::nullopt;
    response.body = m_received.sliced(headEnd + 4, length);
    m_received.remove(0, headEnd + 4 + length);
    return response;
}

/*
 * Moves bytes between one client's non-blocking descriptor and the socket's owner. The poller
 * reports readiness through canRead() and canWrite(); the first passes it on as readable(), and
 * the owner then calls read(). Output is collected by write() and sent by flush(), and what the
 * kernel does not take waits in m_output until canWrite() carries on. After close(), reads report
 * Gone and writes are dropped.
 */
#include "service/http/ClientSocket.h"

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace {

#ifdef Q_OS_WIN
using Length = int;
SOCKET native(qintptr descriptor)
{
    return SOCKET(descriptor);
}
// Has to be asked right after the failed call, before another socket call can replace the error.
bool wouldBlock()
{
    return WSAGetLastError() == WSAEWOULDBLOCK;
}
bool interrupted()
{
    return WSAGetLastError() == WSAEINTR;
}
void closeDescriptor(qintptr descriptor)
{
    ::closesocket(native(descriptor));
}
constexpr int noSignal = 0;
constexpr int shutWrites = SD_SEND;
#else
using Length = socklen_t;
int native(qintptr descriptor)
{
    return int(descriptor);
}
bool wouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK;
}
bool interrupted()
{
    return errno == EINTR;
}
void closeDescriptor(qintptr descriptor)
{
    ::close(native(descriptor));
}
// A client gone is an error to handle, not a signal that ends the service.
constexpr int noSignal = MSG_NOSIGNAL;
constexpr int shutWrites = SHUT_WR;
#endif

QHostAddress peerOf(qintptr descriptor)
{
    sockaddr_storage address{};
    Length length = sizeof(address);
    if (::getpeername(native(descriptor), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return {};
    QHostAddress peer(reinterpret_cast<const sockaddr*>(&address));
    // A client over IPv4 on a dual-stack socket is the same client as over IPv4 alone.
    bool isIpv4 = false;
    const quint32 ipv4 = peer.toIPv4Address(&isIpv4);
    return isIpv4 ? QHostAddress(ipv4) : peer;
}

} // namespace

ClientSocket::ClientSocket(qintptr descriptor, SocketPoller& poller, QObject* parent)
    : QObject(parent), m_descriptor(descriptor), m_peer(peerOf(descriptor)), m_poller(poller)
{
    // Answers are small and each one is awaited: no waiting to fill a packet.
    const int on = 1;
    ::setsockopt(native(descriptor), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof(on));
    // QTcpServer accepts it blocking.
#ifdef Q_OS_WIN
    u_long nonBlocking = 1;
    ::ioctlsocket(native(descriptor), FIONBIO, &nonBlocking);
#else
    int nonBlocking = 1;
    ::ioctl(native(descriptor), FIONBIO, &nonBlocking);
#endif
    // Registered once the descriptor is non-blocking: a recv() or send() that waited for one
    // client would hold up the whole thread.
    m_poller.add(descriptor, this, m_reading, m_writing);
}

void ClientSocket::canRead()
{
    if (!isOpen())
        return;
    // A short read has cleared this, and HttpConnection::receive() does not read again until it is
    // set.
    m_mayHaveMore = true;
    emit readable();
}

void ClientSocket::canWrite()
{
    if (!isOpen() || !m_writing)
        return;
    // With 5000 bytes waiting and 3000 taken, 2000 are left and bytesWritten() is emitted. A
    // failed send empties the queue as well, so the count alone would pass for progress; hence the
    // check that the socket is still open.
    const qsizetype before = bytesToWrite();
    sendQueued();
    if (isOpen() && bytesToWrite() < before)
        emit bytesWritten();
}

void ClientSocket::watch(bool read, bool write)
{
    // Each change is a system call: only when it changes.
    if (!isOpen() || (read == m_reading && write == m_writing))
        return;
    m_reading = read;
    m_writing = write;
    m_poller.change(m_descriptor, this, read, write);
}

ClientSocket::~ClientSocket()
{
    close();
}

ClientSocket::Read ClientSocket::read(char* data, qsizetype size, qsizetype& got)
{
    got = 0;
    if (!isOpen())
        return Read::Gone;
    for (;;) {
        const auto received = ::recv(native(m_descriptor), data, Length(size), 0);
        if (received > 0) {
            got = received;
            // A short read took all there was; the notifier tells when more comes.
            m_mayHaveMore = received == size;
            return Read::Bytes;
        }
        m_mayHaveMore = false;
        // recv() also returns 0 when asked for 0 bytes, so size must be at least 1 or an open
        // connection looks ended.
        if (received == 0)
            return Read::End;
        if (interrupted())
            continue;
        // Gone is only reported here, and closing is left to the caller; sendQueued() closes by
        // itself.
        return wouldBlock() ? Read::Nothing : Read::Gone;
    }
}

void ClientSocket::setReading(bool on)
{
    watch(on, m_writing);
}

void ClientSocket::write(const QByteArray& bytes)
{
    if (isOpen())
        m_output.append(bytes);
}

void ClientSocket::flush()
{
    // While m_writing is set the kernel has no room, and canWrite() sends these bytes along with
    // the rest.
    if (isOpen() && bytesToWrite() > 0 && !m_writing)
        sendQueued();
}

void ClientSocket::sendQueued()
{
    while (bytesToWrite() > 0) {
        const auto sent = ::send(native(m_descriptor), m_output.constData() + m_written, Length(bytesToWrite()), noSignal);
        if (sent > 0) {
            // Only the offset moves, so a partial send copies nothing, and bytes appended
            // meanwhile keep their place behind the rest.
            m_written += sent;
            continue;
        }
        if (sent < 0 && interrupted())
            continue;
        if (sent < 0 && wouldBlock()) {
            watch(m_reading, true);
            return;
        }
        // Closed before the signal, so that whoever handles gone() finds the socket shut and its
        // queue empty.
        close();
        emit gone();
        return;
    }
    m_output.clear();
    m_written = 0;
    watch(m_reading, false);
}

void ClientSocket::shutDownWrites()
{
    // Bytes still in m_output could not be sent after this, so HttpConnection calls it only once
    // bytesToWrite() is zero.
    if (isOpen())
        ::shutdown(native(m_descriptor), shutWrites);
}

void ClientSocket::close()
{
    if (!isOpen())
        return;
    // Out of the poller before the descriptor goes.
    m_poller.remove(m_descriptor);
    closeDescriptor(m_descriptor);
    // The system may give the same number to the next connection, so it is forgotten at once; a
    // second close(), such as the destructor's, then does nothing.
    m_descriptor = -1;
    m_output.clear();
    m_written = 0;
}

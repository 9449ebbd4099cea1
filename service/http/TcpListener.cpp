/*
 * Opens a listening socket whose port other listeners can share, and queues accepted connections
 * as bare descriptors. The socket is made by hand, since SO_REUSEPORT has to be set before bind,
 * and is then given to QTcpServer, which accepts from it and calls incomingConnection. Descriptors
 * wait in m_accepted, oldest first, until takeDescriptor hands them on or stop closes them.
 */
#include "service/http/TcpListener.h"

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#endif

namespace {

void closeDescriptor(qintptr descriptor)
{
#ifdef Q_OS_WIN
    ::closesocket(SOCKET(descriptor));
#else
    ::close(int(descriptor));
#endif
}

} // namespace

Result<void> TcpListener::listenSharing(const QHostAddress& address, quint16 port, int backlog)
{
#if defined(Q_OS_WIN) || !defined(SO_REUSEPORT)
    Q_UNUSED(address);
    Q_UNUSED(port);
    Q_UNUSED(backlog);
    return Failure{QStringLiteral("Dieses System teilt keinen Port unter mehreren Threads (SO_REUSEPORT).")};
#else
    sockaddr_storage storage{};
    socklen_t length = 0;
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    if (isIpv4) {
        auto* in = reinterpret_cast<sockaddr_in*>(&storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(ipv4);
        length = sizeof(sockaddr_in);
    } else {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        // Q_IPV6ADDR already holds its bytes in network order, so they are copied as they are,
        // unlike the port and the IPv4 value.
        std::memcpy(&in6->sin6_addr, &bytes, sizeof(bytes));
        length = sizeof(sockaddr_in6);
    }
    const int descriptor = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const auto failed = [descriptor] {
        // Read before close(), which may overwrite errno.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        if (descriptor >= 0)
            ::close(descriptor);
        return Failure{reason};
    };
    if (descriptor < 0)
        return failed();
    const int on = 1;
    // The chain ends at the first call that fails, so errno still belongs to that call when
    // failed() reads it.
    if (::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0
        || ::setsockopt(descriptor, SOL_SOCKET, SO_REUSEPORT, &on, sizeof(on)) != 0
        || ::bind(descriptor, reinterpret_cast<const sockaddr*>(&storage), length) != 0
        || ::listen(descriptor, backlog) != 0)
        return failed();
    // From success on, QTcpServer owns the descriptor and closes it; before that, each failure
    // path here has to.
    if (!setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        return Failure{errorString()};
    }
    return {};
#endif
}

TcpListener::~TcpListener()
{
    stop();
}

qintptr TcpListener::takeDescriptor()
{
    // The caller checks hasDescriptors() first, since front() on an empty deque is undefined, and
    // owns the descriptor from here on.
    const qintptr descriptor = m_accepted.front();
    m_accepted.pop_front();
    return descriptor;
}

void TcpListener::stop()
{
    close();
    for (const qintptr descriptor : m_accepted)
        closeDescriptor(descriptor);
    m_accepted.clear();
}

void TcpListener::incomingConnection(qintptr descriptor)
{
    m_accepted.push_back(descriptor);
}

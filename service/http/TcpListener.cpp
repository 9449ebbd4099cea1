#include "service/http/TcpListener.h"

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <unistd.h>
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

TcpListener::~TcpListener()
{
    stop();
}

qintptr TcpListener::takeDescriptor()
{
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

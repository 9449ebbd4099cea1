#pragma once

#include "core/Result.h"

#include <QTcpServer>

#include <deque>

// QTcpServer that hands over each accepted connection as its bare descriptor, for a
// ClientSocket to own: the QTcpSocket QTcpServer would make for it is what costs
// the extra system calls. Descriptors not yet taken are closed with the listener.
class TcpListener : public QTcpServer
{
    Q_OBJECT

public:
    using QTcpServer::QTcpServer;
    ~TcpListener() override;

    // Listens on a port that other listeners of this process take as well
    // (SO_REUSEPORT): the kernel spreads the new connections over them. Port 0 picks
    // a free one. The reason is the system's.
    Result<void> listenSharing(const QHostAddress& address, quint16 port, int backlog);

    bool hasDescriptors() const { return !m_accepted.empty(); }
    qintptr takeDescriptor();
    // Stops listening and closes what was accepted and not taken.
    void stop();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    std::deque<qintptr> m_accepted;
};

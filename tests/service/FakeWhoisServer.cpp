/*
 * Listens on a loopback port and runs on the event loop of the thread that made it, so a test gets
 * answers only while it waits. Each query line is recorded before behaviour decides the reply, so
 * a silent or dropped query still shows in queries().
 */
#include "tests/service/FakeWhoisServer.h"

#include <QTcpSocket>

FakeWhoisServer::FakeWhoisServer()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                // A line may arrive in pieces; without its end nothing is read, and the next
                // readyRead tries again.
                if (socket->canReadLine())
                    answer(socket);
            });
        }
    });
    // A port that was just free and is closed again: connecting there is refused.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    m_refusingPort = closed.serverPort();
}

HostPort FakeWhoisServer::address() const
{
    // Depends on behaviour at the time of the call, so set behaviour first, as Rig::useWhois does.
    return {QStringLiteral("127.0.0.1"),
            behaviour == Behaviour::Refused ? m_refusingPort : m_server.serverPort()};
}

void FakeWhoisServer::answer(QTcpSocket* socket)
{
    const QByteArray query = socket->readLine();
    m_queries.append(query);
    // The name is the last word: "domain a.com" gives "a.com".
    const QByteArray name = query.trimmed().split(' ').last();
    switch (behaviour) {
    case Behaviour::Reply:
        socket->write(QByteArray(reply).replace("%1", name));
        socket->disconnectFromHost();
        break;
    case Behaviour::Drop:
        socket->abort();
        break;
    case Behaviour::Absent:
    case Behaviour::Silent:
    case Behaviour::Refused:
        break;
    }
}

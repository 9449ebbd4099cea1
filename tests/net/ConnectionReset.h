#pragma once

#include <QTcpSocket>

#include <sys/socket.h>

// Ends the connection with a reset instead of an orderly close, as a crashed server or
// a middlebox does: a close with SO_LINGER 0. What was written before goes out first.
inline void resetConnection(QTcpSocket* socket)
{
    socket->flush();
    const linger hard{1, 0};
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    socket->abort();
}

#pragma once

#include "core/HostPort.h"

#include <QString>

// Where the Redis server is: an IP address and port, or a Unix socket, and the
// number of the database to use.
struct RedisAddress
{
    HostPort tcp;
    QString socketPath;
    int database = 0;
    // For AUTH; no password: none is sent. Never part of text().
    QByteArray user;
    QByteArray password;

    bool isNull() const { return tcp.isNull() && socketPath.isEmpty(); }
    // For messages: "127.0.0.1:6379/0" or "unix:/run/redis/redis.sock".
    QString text() const;
};

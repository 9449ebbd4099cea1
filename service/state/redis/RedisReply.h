#pragma once

#include <QByteArray>
#include <QList>

struct redisReply;

// What Redis answered to one command, once hiredis's reply has been freed.
// Error replies are no RedisReply: they arrive as a Failure.
struct RedisReply
{
    bool isNil = false;
    qint64 integer = 0;
    // A bulk or status string.
    QByteArray text;
    QList<RedisReply> elements;

    static RedisReply from(const redisReply& reply);
};

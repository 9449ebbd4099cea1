/*
 * Copies a hiredis reply, nested arrays included, into values that own their data. A type without
 * a case below leaves the defaults, which do not read as nil.
 */
#include "service/state/redis/RedisReply.h"

#include <hiredis/hiredis.h>

RedisReply RedisReply::from(const redisReply& reply)
{
    RedisReply result;
    switch (reply.type) {
    case REDIS_REPLY_NIL:
        result.isNil = true;
        break;
    case REDIS_REPLY_INTEGER:
        result.integer = reply.integer;
        break;
    case REDIS_REPLY_STRING:
    case REDIS_REPLY_STATUS:
    case REDIS_REPLY_ERROR:
        // Copied by length, so zero bytes inside a value survive.
        result.text = QByteArray(reply.str, qsizetype(reply.len));
        break;
    case REDIS_REPLY_ARRAY:
        result.elements.reserve(qsizetype(reply.elements));
        for (size_t i = 0; i < reply.elements; ++i)
            result.elements.append(from(*reply.element[i]));
        break;
    }
    return result;
}

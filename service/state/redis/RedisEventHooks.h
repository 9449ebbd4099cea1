#pragma once

#include "net/SocketWatch.h"

#include <QObject>

struct redisAsyncContext;

// Drives one hiredis connection from Qt's event loop: reads and writes when its
// socket is ready, for as long as hiredis keeps the connection.
//
// hiredis's own Qt adapter cannot do this for a connection that may fail: once
// hiredis has freed a connection that never came up, the adapter's destructor
// writes into it, and deleting the adapter earlier makes hiredis's clean-up call
// into nothing. These hooks are told by that clean-up that the connection is
// gone, and leave after it.
class RedisEventHooks : public QObject
{
    Q_OBJECT

public:
    // Before any callback is set on context; parent deletes the hooks at the
    // latest, when hiredis has not cleaned up by then.
    static void attach(redisAsyncContext* context, QObject* parent);

private:
    RedisEventHooks(redisAsyncContext* context, QObject* parent);

    // hiredis's addRead, delRead, addWrite and delWrite.
    template<SocketWatch::Direction direction, bool wanted>
    static void want(void* hooks);
    static void cleanUp(void* hooks);

    redisAsyncContext* m_context;
    // The connection's one socket.
    qintptr m_socket;
    SocketWatch m_watch;
};

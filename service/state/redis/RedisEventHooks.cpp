/*
 * Lets hiredis say when it wants to read or write and answers by switching two socket notifiers on
 * and off. When a notifier fires, control goes back into hiredis, which moves the bytes and may
 * run reply callbacks or free the connection from there. The context pointer ties both sides
 * together: cleanUp sets it to null, and the notifiers' handlers do nothing from then on.
 */
#include "service/state/redis/RedisEventHooks.h"

#include <hiredis/async.h>

namespace {

RedisEventHooks* hooksOf(void* hooks)
{
    return static_cast<RedisEventHooks*>(hooks);
}

} // namespace

void RedisEventHooks::attach(redisAsyncContext* context, QObject* parent)
{
    auto* hooks = new RedisEventHooks(context, parent);
    // hiredis hands this pointer back to the static functions below. They must be in place before
    // a connect callback is set, because setting one already asks for write events.
    context->ev.data = hooks;
    context->ev.addRead = &RedisEventHooks::addRead;
    context->ev.delRead = &RedisEventHooks::deleteRead;
    context->ev.addWrite = &RedisEventHooks::addWrite;
    context->ev.delWrite = &RedisEventHooks::deleteWrite;
    context->ev.cleanup = &RedisEventHooks::cleanUp;
}

RedisEventHooks::RedisEventHooks(redisAsyncContext* context, QObject* parent)
    : QObject(parent),
      m_context(context),
      m_read(context->c.fd, QSocketNotifier::Read),
      m_write(context->c.fd, QSocketNotifier::Write)
{
    // A new QSocketNotifier starts enabled. Left on, the write one would fire again and again on
    // an idle socket, which is nearly always writable.
    m_read.setEnabled(false);
    m_write.setEnabled(false);
    connect(&m_read, &QSocketNotifier::activated, this, [this] {
        if (m_context)
            redisAsyncHandleRead(m_context);
    });
    // Also completes the connect: a non-blocking socket turns writable once the attempt has
    // succeeded or failed.
    connect(&m_write, &QSocketNotifier::activated, this, [this] {
        if (m_context)
            redisAsyncHandleWrite(m_context);
    });
}

void RedisEventHooks::addRead(void* hooks)
{
    hooksOf(hooks)->m_read.setEnabled(true);
}

void RedisEventHooks::deleteRead(void* hooks)
{
    hooksOf(hooks)->m_read.setEnabled(false);
}

void RedisEventHooks::addWrite(void* hooks)
{
    hooksOf(hooks)->m_write.setEnabled(true);
}

void RedisEventHooks::deleteWrite(void* hooks)
{
    hooksOf(hooks)->m_write.setEnabled(false);
}

// hiredis's last call, often from within one of the notifiers' own signals: the
// hooks go quiet at once and are deleted once that signal has returned.
void RedisEventHooks::cleanUp(void* hooks)
{
    RedisEventHooks* self = hooksOf(hooks);
    self->m_context = nullptr;
    // hiredis closes the socket after this call, and its number may then go to another one, which
    // these notifiers must not watch.
    self->m_read.setEnabled(false);
    self->m_write.setEnabled(false);
    self->deleteLater();
}

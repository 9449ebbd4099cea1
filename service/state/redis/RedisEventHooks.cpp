/*
 * Lets hiredis choose which readiness of its socket is watched, and hands each event back to
 * hiredis. attach fills the context's ev table, through which hiredis then switches reading and
 * writing on and off. The watch's callback runs the matching hiredis handler until cleanUp clears
 * m_context.
 */
#include "service/state/redis/RedisEventHooks.h"

#include <hiredis/async.h>

namespace {

RedisEventHooks* hooksOf(void* hooks)
{
    return static_cast<RedisEventHooks*>(hooks);
}

} // namespace

// One body serves four hooks: direction and wanted are fixed at compile time, as hiredis passes
// nothing but the data pointer.
template<SocketWatch::Direction direction, bool wanted>
void RedisEventHooks::want(void* hooks)
{
    RedisEventHooks* self = hooksOf(hooks);
    // Starts from what is already wanted, so that the other direction stays: with both on,
    // delWrite leaves Read.
    SocketWatch::Directions directions = self->m_watch.wanted(self->m_socket);
    directions.setFlag(direction, wanted);
    self->m_watch.want(self->m_socket, directions);
    self->m_watch.apply();
}

void RedisEventHooks::attach(redisAsyncContext* context, QObject* parent)
{
    auto* hooks = new RedisEventHooks(context, parent);
    context->ev.data = hooks;
    using Direction = SocketWatch::Direction;
    context->ev.addRead = &RedisEventHooks::want<Direction::Read, true>;
    context->ev.delRead = &RedisEventHooks::want<Direction::Read, false>;
    context->ev.addWrite = &RedisEventHooks::want<Direction::Write, true>;
    context->ev.delWrite = &RedisEventHooks::want<Direction::Write, false>;
    context->ev.cleanup = &RedisEventHooks::cleanUp;
}

RedisEventHooks::RedisEventHooks(redisAsyncContext* context, QObject* parent)
    : QObject(parent),
      m_context(context),
      m_socket(context->c.fd),
      m_watch([this](qintptr, SocketWatch::Direction ready) {
          // Between cleanUp and the deferred deletion an event may still come; the context must
          // not be used by then.
          if (!m_context)
              return;
          if (ready == SocketWatch::Direction::Read)
              redisAsyncHandleRead(m_context);
          else
              redisAsyncHandleWrite(m_context);
      }, this)
{
}

// hiredis's last call, often from within one of the notifiers' own signals: the
// hooks go quiet at once and are deleted once that signal has returned.
void RedisEventHooks::cleanUp(void* hooks)
{
    RedisEventHooks* self = hooksOf(hooks);
    self->m_context = nullptr;
    self->m_watch.want(self->m_socket, {});
    self->m_watch.apply();
    self->deleteLater();
}

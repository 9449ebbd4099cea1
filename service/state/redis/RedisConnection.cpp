/*
 * Keeps one asynchronous hiredis connection going and runs commands over it. connectNow makes a
 * context, connected starts the probe, and only when each probe step has succeeded does becomeUp
 * let command() through. A failed connection, a silent server or a refused write ends in lose(),
 * which frees the context and starts the timer that runs connectNow again. Callbacks compare their
 * context with m_context to tell the present connection from one already given up.
 */
#include "service/state/redis/RedisConnection.h"
#include "service/state/redis/RedisEventHooks.h"
#include "service/state/redis/RedisKeys.h"

#include <QFile>

#include <hiredis/async.h>

#include <memory>
#include <vector>

namespace {

RedisConnection* connectionOf(const redisAsyncContext* context)
{
    return static_cast<RedisConnection*>(context->data);
}

QString errorOf(const redisAsyncContext* context)
{
    return QString::fromLocal8Bit(context->errstr);
}

} // namespace

RedisConnection::RedisConnection(RedisAddress address, QObject* parent)
    : QObject(parent), m_address(std::move(address))
{
    m_watchdog.setSingleShot(true);
    // One timer serves both waits: for the connection to be made and for the next reply.
    connect(&m_watchdog, &QTimer::timeout, this, [this] {
        lose(QStringLiteral("keine Antwort binnen %1 ms").arg(replyTimeout.count()));
    });
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &RedisConnection::connectNow);
}

RedisConnection::~RedisConnection()
{
    // Freeing runs every callback still waiting, and none of them must reach a
    // receiver while this connection is half gone.
    m_closing = true;
    if (redisAsyncContext* context = std::exchange(m_context, nullptr))
        redisAsyncFree(context);
}

void RedisConnection::open()
{
    // Does nothing after a loss: from then on the retry timer alone reconnects.
    if (m_state == State::Closed)
        connectNow();
}

void RedisConnection::command(const QByteArrayList& arguments, QObject* receiver, Replied replied)
{
    // Commands are refused, not queued, while the probe runs, so none can reach Redis before AUTH
    // and SELECT. The failure is reported before command() returns.
    if (m_state != State::Up) {
        replied(Failure{QStringLiteral("Redis ist nicht erreichbar.")});
        return;
    }
    send(arguments, receiver, std::move(replied));
}

void RedisConnection::connectNow()
{
    // A retry stays Down while it connects, so that another failure does not emit down again.
    if (m_state == State::Closed)
        m_state = State::Connecting;
    redisAsyncContext* context = m_address.socketPath.isEmpty()
        ? redisAsyncConnect(m_address.tcp.host.toLatin1().constData(), m_address.tcp.port)
        : redisAsyncConnectUnix(QFile::encodeName(m_address.socketPath).constData());
    if (!context) {
        lose(QStringLiteral("kein Speicher für die Verbindung"));
        return;
    }
    // hiredis reports an immediate failure in a context that still has to be freed. m_context does
    // not hold it yet, so lose() would not free it, and the reason is copied out first because it
    // lives in the context.
    if (context->err) {
        const QString reason = errorOf(context);
        redisAsyncFree(context);
        lose(reason);
        return;
    }
    // Set before the callbacks are registered, as connectionOf reads it in each of them.
    context->data = this;
    RedisEventHooks::attach(context, this);
    redisAsyncSetConnectCallback(context, &RedisConnection::connected);
    redisAsyncSetDisconnectCallback(context, &RedisConnection::disconnected);
    m_context = context;
    m_watchdog.start(replyTimeout);
}

void RedisConnection::send(const QByteArrayList& arguments, QObject* receiver, Replied replied)
{
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (const QByteArray& argument : arguments) {
        argv.push_back(argument.constData());
        lengths.push_back(size_t(argument.size()));
    }
    auto pending = std::make_unique<Pending>(Pending{receiver, std::move(replied)});
    // hiredis copies the arguments into its output buffer, so these pointers need to last only for
    // the call. The explicit lengths let an argument contain zero bytes.
    if (redisAsyncCommandArgv(m_context, &RedisConnection::answered, pending.get(), int(argv.size()),
                              argv.data(), lengths.data())
        != REDIS_OK) {
        pending->replied(Failure{QStringLiteral("Redis nimmt keinen Befehl mehr an.")});
        return;
    }
    pending.release(); // hiredis hands it back to answered, exactly once
    // Only the first unanswered command starts the timer; later ones do not extend it, or a steady
    // flow of commands could hide a server that has stopped answering.
    if (m_unanswered++ == 0)
        m_watchdog.start(replyTimeout);
}

void RedisConnection::connected(const redisAsyncContext* context, int status)
{
    RedisConnection* self = connectionOf(context);
    if (self->m_closing || context != self->m_context)
        return;
    if (status != REDIS_OK) {
        // hiredis frees the context once this returns.
        self->m_context = nullptr;
        // With m_context already null, lose() does not free the context a second time.
        self->lose(errorOf(context));
        return;
    }
    // Stopped before the probe, whose first send starts the timer again for its reply.
    self->m_watchdog.stop();
    self->probe();
}

// With user "app", a password and database 2 the steps are AUTH, SELECT 2 and SET; with none of
// these, SET alone. The list is therefore never empty, which probeStep's takeFirst relies on.
void RedisConnection::probe()
{
    QList<QByteArrayList> steps;
    if (!m_address.password.isEmpty()) {
        QByteArrayList auth{QByteArrayLiteral("AUTH")};
        if (!m_address.user.isEmpty())
            auth.append(m_address.user);
        steps.append(auth << m_address.password);
    }
    // Nothing may land in another database.
    if (m_address.database != 0)
        steps.append({QByteArrayLiteral("SELECT"), QByteArray::number(m_address.database)});
    // Up only once Redis has answered, and taken a write: the kernel accepts a
    // connection for a server that is stopped, and a server that refuses writes
    // (its maxmemory reached, a read-only replica) can share nothing.
    steps.append({QByteArrayLiteral("SET"), RedisKeys::probe(), QByteArrayLiteral("1"), QByteArrayLiteral("PX"),
                  QByteArray::number(replyTimeout.count())});
    probeStep(std::move(steps));
}

// Sends one step and goes on only after its reply, so a failed AUTH or SELECT ends the probe
// before anything is written.
void RedisConnection::probeStep(QList<QByteArrayList> steps)
{
    const QByteArrayList step = steps.takeFirst();
    send(step, this, [this, context = m_context, steps = std::move(steps)](const Result<RedisReply>& reply) {
        // Given up already: the connection's end has been dealt with.
        if (context != m_context)
            return;
        if (!reply)
            lose(refusesWrites(reply.reason()) ? writesRefused(reply.reason()) : reply.reason());
        else if (steps.isEmpty())
            becomeUp();
        else
            probeStep(steps);
    });
}

// Also runs when lose() frees the context, but m_context is null by then and the loss is not
// handled twice.
void RedisConnection::disconnected(const redisAsyncContext* context, int)
{
    RedisConnection* self = connectionOf(context);
    if (self->m_closing || context != self->m_context)
        return;
    self->m_context = nullptr;
    self->lose(context->err ? errorOf(context) : QStringLiteral("Verbindung geschlossen"));
}

void RedisConnection::answered(redisAsyncContext* context, void* reply, void* pending)
{
    // Takes back what send released, so it is freed on every way out, even when its callback is
    // not run.
    const std::unique_ptr<Pending> own(static_cast<Pending*>(pending));
    RedisConnection* self = connectionOf(context);
    // Settled and counted before the callback, which may itself call lose(): that resets the count
    // to 0, and counting afterwards would leave -1, so the next send would not start the watchdog.
    const bool current = context == self->m_context;
    if (current)
        self->replyArrived();
    if (self->m_closing)
        return;
    // hiredis passes a null reply for commands still waiting when the context is torn down.
    const auto* answer = static_cast<const redisReply*>(reply);
    const QString error = answer && answer->type == REDIS_REPLY_ERROR
        ? QString::fromUtf8(answer->str, qsizetype(answer->len))
        : QString();
    if (own->receiver) {
        if (!answer)
            own->replied(Failure{QStringLiteral("Redis ist nicht mehr erreichbar.")});
        else if (!error.isEmpty())
            own->replied(Failure{error});
        else
            own->replied(RedisReply::from(*answer));
    }
    // A Redis that refuses writes keeps none of what is shared: as good as gone.
    if (current && self->m_state == State::Up && refusesWrites(error))
        self->lose(writesRefused(error));
}

QString RedisConnection::writesRefused(const QString& error)
{
    return QStringLiteral("nimmt keine Schreibbefehle an: %1").arg(error);
}

bool RedisConnection::refusesWrites(const QString& error)
{
    // Redis starts an error with its code and a space: OOM at the memory limit, READONLY on a
    // replica, MISCONF when its snapshots fail. An empty error matches none of them.
    return error.startsWith(u"OOM ") || error.startsWith(u"READONLY ") || error.startsWith(u"MISCONF ");
}

void RedisConnection::becomeUp()
{
    // Set before up is emitted, so that its receivers can send at once. The retry wait goes back
    // to its shortest only here, so a server that connects but fails the probe is still asked less
    // and less often.
    m_state = State::Up;
    m_nextRetry = firstRetry;
    emit up();
}

void RedisConnection::lose(const QString& reason)
{
    // Down before the context goes: the callbacks that freeing it runs may send
    // again, and must fail at once.
    const bool wasDown = m_state == State::Down;
    m_state = State::Down;
    m_watchdog.stop();
    // Replies of the abandoned context are no longer counted down, so the count has to be cleared
    // for the next one.
    m_unanswered = 0;
    if (redisAsyncContext* context = std::exchange(m_context, nullptr))
        redisAsyncFree(context);
    m_retry.start(m_nextRetry);
    // If the first wait were 1 s and the longest 5 s, the waits would be 1, 2, 4, 5 and then 5
    // again.
    m_nextRetry = std::min(2 * m_nextRetry, longestRetry);
    if (!wasDown)
        emit down(reason);
}

void RedisConnection::replyArrived()
{
    // Each reply gives the remaining commands a full new timeout: with three waiting, the first
    // two replies restart the timer and the third stops it.
    if (--m_unanswered > 0)
        m_watchdog.start(replyTimeout);
    else
        m_watchdog.stop();
}

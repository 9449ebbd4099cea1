#pragma once

#include "core/Result.h"
#include "service/state/redis/RedisAddress.h"
#include "service/state/redis/RedisReply.h"

#include <QByteArrayList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>

struct redisAsyncContext;

// One connection to a Redis server, on the caller's event loop, that comes back by
// itself: when Redis cannot be reached, stops answering, refuses writes or goes
// away, it is tried again after a pause that grows to a few seconds. It is up
// only once Redis has answered on it, and taken a write.
class RedisConnection : public QObject
{
    Q_OBJECT

public:
    // A command that gets no reply this long, like a connection that does not come
    // up, counts as Redis gone: a check waits no longer than this for it.
    static constexpr std::chrono::milliseconds replyTimeout{1000};
    static constexpr std::chrono::milliseconds firstRetry{100};
    static constexpr std::chrono::milliseconds longestRetry{2000};

    explicit RedisConnection(RedisAddress address, QObject* parent = nullptr);
    ~RedisConnection() override;

    const RedisAddress& address() const { return m_address; }
    // Connects, and keeps connecting from now on.
    void open();
    bool isUp() const { return m_state == State::Up; }

    using Replied = std::function<void(Result<RedisReply>)>;
    // Sends the command. replied gets the reply, or a Failure when Redis is not up,
    // answers with an error or goes away before it answers; it may be called before
    // command returns, and is not called once receiver is gone.
    void command(const QByteArrayList& arguments, QObject* receiver, Replied replied);

signals:
    // Each once per change: up when commands reach Redis and it takes writes, down
    // when that no longer holds.
    void up();
    void down(const QString& reason);

private:
    enum class State { Closed, Connecting, Up, Down };
    struct Pending
    {
        QPointer<QObject> receiver;
        Replied replied;
    };

    static void connected(const redisAsyncContext* context, int status);
    static void disconnected(const redisAsyncContext* context, int status);
    static void answered(redisAsyncContext* context, void* reply, void* pending);

    void connectNow();
    // Asks Redis for a reply, and to take a write, before the connection counts as up.
    void probe();
    void probeStep(QList<QByteArrayList> steps);
    // An error reply that says Redis takes no writes now: no memory left under its
    // maxmemory, a read-only replica, or snapshots it cannot write.
    static bool refusesWrites(const QString& error);
    static QString writesRefused(const QString& error);
    void send(const QByteArrayList& arguments, QObject* receiver, Replied replied);
    void becomeUp();
    // Gives up the connection, if there is one, and tries again later.
    void lose(const QString& reason);
    void replyArrived();

    RedisAddress m_address;
    redisAsyncContext* m_context = nullptr;
    State m_state = State::Closed;
    bool m_closing = false;
    int m_unanswered = 0;
    QTimer m_watchdog;
    QTimer m_retry;
    std::chrono::milliseconds m_nextRetry = firstRetry;
};

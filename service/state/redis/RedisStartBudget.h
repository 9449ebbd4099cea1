#pragma once

#include "service/gate/LocalStartBudget.h"
#include "service/state/redis/RedisReply.h"

#include <QElapsedTimer>
#include <QObject>

class RedisConnection;

// A registry host's budget shared by every instance of the service through Redis:
// each start is allowed or not by one server-side script, so that no two
// instances can take the last slot at once, and the instances waiting take turns;
// a running lookup holds a lease that expires by itself, so that an instance that
// dies holds no slot for long; and a host that asked one instance to leave it
// alone is left alone by all.
//
// While Redis is gone this instance keeps its own share of the limits, and it
// counts every start it makes in it, so that the share already knows what runs.
class RedisStartBudget : public QObject, public StartBudget
{
    Q_OBJECT

public:
    // Another instance's lookup may end, or its turn pass, at any time; it says
    // nothing when it does.
    static constexpr std::chrono::milliseconds busyRetry{50};
    // A gate that waits asks again within a window; one that has not for this much
    // longer has given up its turn, or its instance is gone.
    static constexpr std::chrono::milliseconds staleMargin{500};
    // A lease outlives its lookup, which ends by its deadline, by this much.
    static constexpr std::chrono::milliseconds leaseMargin{1000};

    RedisStartBudget(RedisConnection& redis, const QString& host, const ServiceLimits& limits,
                     int instances);

    void ask(std::function<void(StartDecision)> decided) override;
    void backOff(std::chrono::milliseconds pause) override;

    // One of instances' share of the limits, for when each keeps them alone. Rounded
    // down, so that together they stay within the limits, but never below one
    // lookup at a time: the share of a host's two in-flight lookups among more than
    // two instances is one each.
    static ServiceLimits shareOf(const ServiceLimits& limits, int instances);

private:
    // Back to the shared budget only once what was started alone has run its
    // course: Redis knows nothing of those lookups.
    bool isShared() const;
    // How long a start counts.
    std::chrono::milliseconds window() const;
    void decideAlone(const std::function<void(StartDecision)>& decided);
    void decided(const RedisReply& reply, const QByteArray& ticket,
                 const std::function<void(StartDecision)>& decided);
    StartPermit leaseHeld(const QByteArray& lease);

    RedisConnection& m_redis;
    QByteArray m_startsKey;
    QByteArray m_leasesKey;
    QByteArray m_pauseKey;
    QByteArray m_queueKey;
    QByteArray m_seenKey;
    ServiceLimits m_limits;
    QByteArray m_ticketPrefix;
    quint64 m_tickets = 0;
    // This gate's place in the turns while its next lookup waits; empty otherwise.
    QByteArray m_ticket;
    LocalStartBudget m_share;
    QElapsedTimer m_clock;
    // Counted by the permits of the lookups started alone.
    std::shared_ptr<int> m_runningAlone = std::make_shared<int>(0);
    qint64 m_lastStartAlone = -1;
};

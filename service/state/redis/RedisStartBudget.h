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
// dies holds no slot for long; a host that asked one instance to leave it alone is
// left alone by all; and a throttle one instance saw slows the host's limit in all.
// Each instance adapts the limit to the answers it gets itself, from the throttle
// they share on.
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

    RedisStartBudget(RedisConnection& redis, const QString& host, const ServicePolicy& limits,
                     const HostLimit& ceiling, int instances);

    void ask(std::function<void(StartDecision)> decided) override;
    void backOff(std::chrono::milliseconds pause) override;
    void report(AdaptiveLimit::Outcome outcome) override;
    HostLimit limit() const override;

    // One of instances' share of the ceiling, for when each keeps to it alone. Lookups
    // at once are rounded down, so that together they stay within it, but never below
    // one at a time: the share of a host's two among more than two instances is one
    // each. Fewer starts than instances are one each in a longer window.
    static HostLimit shareOf(const HostLimit& ceiling, int instances);

private:
    // Back to the shared budget only once what was started alone has run its
    // course: Redis knows nothing of those lookups.
    bool isShared() const;
    // How long a start counts.
    std::chrono::milliseconds window() const;
    void decideAlone(const std::function<void(StartDecision)>& decided);
    // The throttle Redis knows of, as the acquire script gives it.
    void adopt(const RedisReply& share, const RedisReply& at);
    void decided(const RedisReply& reply, const QByteArray& ticket,
                 const std::function<void(StartDecision)>& decided);
    StartPermit leaseHeld(const QByteArray& lease);

    RedisConnection& m_redis;
    QByteArray m_startsKey;
    QByteArray m_leasesKey;
    QByteArray m_pauseKey;
    QByteArray m_queueKey;
    QByteArray m_seenKey;
    QByteArray m_slowedKey;
    ServicePolicy m_limits;
    // The whole host's, which the shared budget counts against.
    AdaptiveLimit m_limit;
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

#include "service/state/redis/RedisStartBudget.h"
#include "service/state/redis/RedisConnection.h"
#include "service/state/redis/RedisKeys.h"

#include <QPointer>
#include <QRandomGenerator>

using namespace std::chrono;

namespace {

// KEYS: starts (lease -> start), leases (lease -> expiry), pause (set while backed off),
// queue (ticket -> first ask), seen (ticket -> last ask), slowed (the last throttle).
// ARGV: starts per window, window, lookups in flight, lease time, ticket, retry, stale.
// Returns {0, 0} to start, {1, ms} to ask again after ms, {2, ms} while backed off,
// each followed by the last throttle's share and time ('' when there was none), which
// every instance's limit takes over.
//
// The gates of all instances that have a lookup waiting take turns in the order they
// first asked: otherwise the one whose lookup has just ended, and asks at once, would
// take every slot that comes free, and another's lookups could wait past their
// deadline. A ticket not asked with for stale ms is an instance gone. The ticket that
// starts becomes the lease. Redis's clock is the one clock every instance shares.
const QByteArray acquireScript = QByteArrayLiteral(R"lua(
local clock = redis.call('TIME')
local now = tonumber(clock[1]) * 1000 + math.floor(tonumber(clock[2]) / 1000)
local ticket, retry, stale = ARGV[5], tonumber(ARGV[6]), tonumber(ARGV[7])
local slowed = redis.call('HMGET', KEYS[6], 'share', 'at')
local function reply(verdict, ms)
    return {verdict, ms, slowed[1] or '', slowed[2] or ''}
end
local pause = redis.call('PTTL', KEYS[3])
if pause > 0 then
    return reply(2, pause)
end
redis.call('ZADD', KEYS[4], 'NX', now, ticket)
redis.call('HSET', KEYS[5], ticket, now)
redis.call('PEXPIRE', KEYS[4], stale)
redis.call('PEXPIRE', KEYS[5], stale)
for _, first in ipairs(redis.call('ZRANGE', KEYS[4], 0, -1)) do
    if tonumber(redis.call('HGET', KEYS[5], first) or 0) > now - stale then
        if first ~= ticket then
            return reply(1, retry)
        end
        break
    end
    redis.call('ZREM', KEYS[4], first)
    redis.call('HDEL', KEYS[5], first)
end
redis.call('ZREMRANGEBYSCORE', KEYS[2], '-inf', now)
if redis.call('ZCARD', KEYS[2]) >= tonumber(ARGV[3]) then
    return reply(1, retry)
end
local window = tonumber(ARGV[2])
redis.call('ZREMRANGEBYSCORE', KEYS[1], '-inf', now - window)
if redis.call('ZCARD', KEYS[1]) >= tonumber(ARGV[1]) then
    local oldest = redis.call('ZRANGE', KEYS[1], 0, 0, 'WITHSCORES')
    return reply(1, tonumber(oldest[2]) + window - now + 1)
end
redis.call('ZREM', KEYS[4], ticket)
redis.call('HDEL', KEYS[5], ticket)
local lease = tonumber(ARGV[4])
redis.call('ZADD', KEYS[1], now, ticket)
redis.call('PEXPIRE', KEYS[1], window)
redis.call('ZADD', KEYS[2], now + lease, ticket)
redis.call('PEXPIRE', KEYS[2], lease)
return reply(0, 0)
)lua");

// KEYS: slowed. ARGV: the share the throttle left, its time, how long it counts; a
// later throttle already there stays.
const QByteArray slowedScript = QByteArrayLiteral(R"lua(
if tonumber(redis.call('HGET', KEYS[1], 'at') or 0) < tonumber(ARGV[2]) then
    redis.call('HSET', KEYS[1], 'share', ARGV[1], 'at', ARGV[2])
    redis.call('PEXPIRE', KEYS[1], ARGV[3])
end
return 0
)lua");

// As long as a throttle counts: for the rest of its day, and the rate's creep after.
constexpr qint64 slowedKept = 2 * 24 * 60 * 60 * 1000;

// KEYS: pause. ARGV: its length; a longer pause already set stays.
const QByteArray pauseScript = QByteArrayLiteral(R"lua(
if redis.call('PTTL', KEYS[1]) < tonumber(ARGV[1]) then
    redis.call('SET', KEYS[1], '1', 'PX', ARGV[1])
end
return 0
)lua");

QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

} // namespace

RedisStartBudget::RedisStartBudget(RedisConnection& redis, const QString& host,
                                   const ServicePolicy& limits, const HostLimit& ceiling, int instances)
    : m_redis(redis),
      m_startsKey(RedisKeys::host(host, "starts")),
      m_leasesKey(RedisKeys::host(host, "leases")),
      m_pauseKey(RedisKeys::host(host, "pause")),
      m_queueKey(RedisKeys::host(host, "queue")),
      m_seenKey(RedisKeys::host(host, "seen")),
      m_slowedKey(RedisKeys::host(host, "slowed")),
      m_limits(limits),
      m_limit(limits, ceiling),
      m_ticketPrefix(QByteArray::number(QRandomGenerator::system()->generate64(), 36) + ':'),
      m_share(limits, shareOf(ceiling, instances))
{
    m_clock.start();
}

HostLimit RedisStartBudget::shareOf(const HostLimit& ceiling, int instances)
{
    // Fewer starts than instances: one start each in a window that much longer.
    return {std::max(1, ceiling.inFlight / instances), ceiling.startsPerWindow / instances};
}

void RedisStartBudget::ask(std::function<void(StartDecision)> decided)
{
    // A pause this instance knows of needs no round trip.
    if (const milliseconds pause = m_share.pauseLeft(); pause > 0ms) {
        decided({StartDecision::Verdict::BackedOff, pause, {}});
        return;
    }
    if (!isShared()) {
        decideAlone(decided);
        return;
    }
    const HostLimit allowed = m_limit.now(LocalStartBudget::wallClock());
    // The same ticket until it starts: it keeps its place in the turns.
    if (m_ticket.isEmpty())
        m_ticket = m_ticketPrefix + number(++m_tickets);
    // A gate asks again at the latest when the window has moved on.
    const milliseconds stale = window() + staleMargin;
    m_redis.command({QByteArrayLiteral("EVAL"), acquireScript, QByteArrayLiteral("6"), m_startsKey,
                     m_leasesKey, m_pauseKey, m_queueKey, m_seenKey, m_slowedKey,
                     number(allowed.startsCounted()), number(window().count()), number(allowed.inFlight),
                     number((m_limits.lookupTimeout + leaseMargin).count()), m_ticket,
                     number(busyRetry.count()), number(stale.count())},
                    this, [this, ticket = m_ticket, decided](const Result<RedisReply>& reply) {
                        // Redis gone in between: this start is decided here.
                        if (!reply || reply->elements.size() != 4)
                            decideAlone(decided);
                        else
                            this->decided(*reply, ticket, decided);
                    });
}

void RedisStartBudget::backOff(milliseconds pause)
{
    m_share.backOff(pause);
    if (pause <= 0ms)
        return;
    m_redis.command({QByteArrayLiteral("EVAL"), pauseScript, QByteArrayLiteral("1"), m_pauseKey,
                     number(pause.count())},
                    this, [](const Result<RedisReply>&) {});
}

void RedisStartBudget::report(AdaptiveLimit::Outcome outcome)
{
    const qint64 at = LocalStartBudget::wallClock();
    m_limit.report(outcome, at);
    m_share.report(outcome);
    if (outcome != AdaptiveLimit::Outcome::Throttled && outcome != AdaptiveLimit::Outcome::Refused)
        return;
    const AdaptiveLimit::Slowdown slowdown = *m_limit.slowdown();
    m_redis.command({QByteArrayLiteral("EVAL"), slowedScript, QByteArrayLiteral("1"), m_slowedKey,
                     QByteArray::number(slowdown.share, 'g', 17), number(slowdown.at), number(slowedKept)},
                    this, [](const Result<RedisReply>&) {});
}

HostLimit RedisStartBudget::limit() const
{
    return isShared() ? m_limit.now(LocalStartBudget::wallClock()) : m_share.limit();
}

void RedisStartBudget::adopt(const RedisReply& share, const RedisReply& at)
{
    bool isShare = false;
    bool isTime = false;
    const AdaptiveLimit::Slowdown slowdown{share.text.toDouble(&isShare), at.text.toLongLong(&isTime)};
    if (!isShare || !isTime)
        return;
    m_limit.adopt(slowdown);
    m_share.adopt(slowdown);
}

bool RedisStartBudget::isShared() const
{
    return m_redis.isUp() && *m_runningAlone == 0
        && (m_lastStartAlone < 0 || m_clock.elapsed() - m_lastStartAlone >= window().count());
}

milliseconds RedisStartBudget::window() const
{
    const HostLimit now = m_limit.now(LocalStartBudget::wallClock());
    return now.windowFor(m_limits.startWindow) + m_limits.arrivalMargin;
}

void RedisStartBudget::decideAlone(const std::function<void(StartDecision)>& decided)
{
    StartDecision decision = m_share.decide();
    if (decision.verdict == StartDecision::Verdict::Start) {
        m_lastStartAlone = m_clock.elapsed();
        decision.permit = StartPermit::both(std::move(decision.permit), StartPermit::counted(m_runningAlone));
    }
    decided(std::move(decision));
}

void RedisStartBudget::decided(const RedisReply& reply, const QByteArray& ticket,
                               const std::function<void(StartDecision)>& decided)
{
    adopt(reply.elements[2], reply.elements[3]);
    const milliseconds time(std::max<qint64>(0, reply.elements[1].integer));
    switch (reply.elements[0].integer) {
    case 0:
        m_ticket.clear();
        decided({StartDecision::Verdict::Start, 0ms, StartPermit::both(leaseHeld(ticket), m_share.record())});
        break;
    case 2:
        // Kept here too, for when Redis goes before the pause ends.
        m_share.backOff(time);
        decided({StartDecision::Verdict::BackedOff, time, {}});
        break;
    default:
        decided({StartDecision::Verdict::Wait, time, {}});
        break;
    }
}

StartPermit RedisStartBudget::leaseHeld(const QByteArray& lease)
{
    // The lease ends by itself when Redis cannot be told.
    return StartPermit([redis = QPointer<RedisConnection>(&m_redis), key = m_leasesKey, lease] {
        if (redis)
            redis->command({QByteArrayLiteral("ZREM"), key, lease}, redis, [](const Result<RedisReply>&) {});
    });
}

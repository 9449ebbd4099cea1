#include "service/state/redis/RedisDayCount.h"
#include "service/state/redis/RedisConnection.h"
#include "service/state/redis/RedisKeys.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>

using namespace std::chrono;

namespace {

// KEYS: day (member -> start). ARGV: the cap, the day's length, the member to count ('':
// none), then the time and member of each start made alone. Returns {0, count, 0} when
// it counted the start, or there was none to count; {1, count, ms} when the day is full
// until ms from now. Redis's clock is the one clock every instance shares.
const QByteArray countScript = QByteArrayLiteral(R"lua(
local clock = redis.call('TIME')
local now = tonumber(clock[1]) * 1000 + math.floor(tonumber(clock[2]) / 1000)
local day = tonumber(ARGV[2])
for i = 4, #ARGV, 2 do
    redis.call('ZADD', KEYS[1], ARGV[i], ARGV[i + 1])
end
redis.call('ZREMRANGEBYSCORE', KEYS[1], '-inf', now - day)
local count = redis.call('ZCARD', KEYS[1])
if ARGV[3] ~= '' then
    if count >= tonumber(ARGV[1]) then
        local oldest = redis.call('ZRANGE', KEYS[1], 0, 0, 'WITHSCORES')
        return {1, count, math.max(1, tonumber(oldest[2]) + day - now)}
    end
    redis.call('ZADD', KEYS[1], now, ARGV[3])
    count = count + 1
end
if count > 0 then
    redis.call('PEXPIRE', KEYS[1], day)
end
return {0, count, 0}
)lua");

} // namespace

RedisDayCount::RedisDayCount(RedisConnection& redis, const QString& budget, int cap, int instances)
    : m_redis(redis),
      m_key(RedisKeys::host(budget, "day")),
      m_cap(cap),
      m_instances(std::max(1, instances)),
      m_memberPrefix(QByteArray::number(QRandomGenerator::system()->generate64(), 36) + ':'),
      m_alone(cap)
{
    // What was started alone counts in the day before anything else this instance asks.
    connect(&m_redis, &RedisConnection::up, this, [this] {
        if (!m_untold.isEmpty())
            count({}, [](Taken) {});
    });
}

int RedisDayCount::shareOf(int cap, int seen, int instances)
{
    return std::max(0, cap - seen) / std::max(1, instances);
}

void RedisDayCount::take(std::function<void(Taken)> done)
{
    if (!m_redis.isUp()) {
        takeAlone(done);
        return;
    }
    count(m_memberPrefix + QByteArray::number(++m_members), std::move(done));
}

void RedisDayCount::count(const QByteArray& member, std::function<void(Taken)> done)
{
    QByteArrayList arguments{QByteArrayLiteral("EVAL"), countScript, QByteArrayLiteral("1"), m_key,
                             QByteArray::number(m_cap), QByteArray::number(duration_cast<milliseconds>(day).count()),
                             member};
    QList<QByteArray> told;
    for (const auto& [start, untold] : std::as_const(m_untold)) {
        arguments << QByteArray::number(start) << untold;
        told.append(untold);
    }
    m_redis.command(arguments, this,
                    [this, member, told, done = std::move(done)](const Result<RedisReply>& reply) {
        // Redis gone in between: this start is counted here; those made alone stay untold.
        if (!reply || reply->elements.size() != 3) {
            if (!member.isEmpty())
                takeAlone(done);
            return;
        }
        m_untold.removeIf([&told](const auto& start) { return told.contains(start.second); });
        m_seen = int(reply->elements[1].integer);
        done(reply->elements[0].integer == 0 ? Taken() : Taken(milliseconds(reply->elements[2].integer)));
    });
}

void RedisDayCount::takeAlone(const std::function<void(Taken)>& done)
{
    const Taken taken = m_alone.takeWithin(shareOf(m_cap, m_seen, m_instances));
    if (taken) {
        done(std::min<milliseconds>(*taken, aloneRetry));
        return;
    }
    m_untold.append({QDateTime::currentMSecsSinceEpoch(), m_memberPrefix + QByteArray::number(++m_members)});
    done(std::nullopt);
}

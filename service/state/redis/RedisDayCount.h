#pragma once

#include "service/gate/DayCount.h"
#include "service/gate/LocalDayCount.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <utility>

class RedisConnection;

// A day's starts counted in Redis for every instance of the service: one server-side
// script counts a start only while the day has room, so that no two instances take the
// last one at once, and Redis keeps the day for a restart.
//
// While Redis is gone this instance takes its share of what Redis last said was left
// of the day (--instances), and tells Redis of the starts it made alone as soon as it
// is back, so that the day knows them.
class RedisDayCount : public QObject, public DayCount
{
    Q_OBJECT

public:
    // Refused alone, a start is asked for again this soon: Redis may be back by then.
    static constexpr std::chrono::minutes aloneRetry{1};

    RedisDayCount(RedisConnection& redis, const QString& budget, int cap, int instances);

    void take(std::function<void(Taken)> done) override;

    // One of instances' share of the starts left of cap once seen were made. Rounded
    // down, so that together they stay within it.
    static int shareOf(int cap, int seen, int instances);

private:
    void takeAlone(const std::function<void(Taken)>& done);
    // Runs the script; member: the start to count, empty to tell Redis only of those
    // made alone.
    void count(const QByteArray& member, std::function<void(Taken)> done);

    RedisConnection& m_redis;
    QByteArray m_key;
    int m_cap;
    int m_instances;
    QByteArray m_memberPrefix;
    quint64 m_members = 0;
    // How many starts the day held when Redis last said.
    int m_seen = 0;
    LocalDayCount m_alone;
    // Started alone, not yet told to Redis: the time (milliseconds since the epoch), the
    // member. Told with their own names, so that telling one twice counts it once.
    QList<std::pair<qint64, QByteArray>> m_untold;
};

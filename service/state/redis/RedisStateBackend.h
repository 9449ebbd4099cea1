#pragma once

#include "service/state/StateBackend.h"
#include "service/state/redis/RedisConnection.h"

// The answers, the registry hosts' budgets and the lookups of a day an operator caps,
// shared through one Redis server by several instances of the service. Its connection comes back by itself when
// Redis went away; open it once whoever reports its changes listens.
class RedisStateBackend : public StateBackend
{
public:
    // instances: how many share the state, for each one's share of the limits
    // while Redis is gone. secret signs the answers shared; without one, none are.
    RedisStateBackend(const RedisAddress& address, int instances, QByteArray secret);

    std::unique_ptr<AnswerStore> answerStore(const ServicePolicy& limits, const QByteArray& registries) override;
    std::unique_ptr<StartBudget> startBudget(const QString& host, const ServicePolicy& limits,
                                             const HostLimit& ceiling) override;
    std::unique_ptr<DayCount> dayCount(const QString& budget, int cap) override;

    RedisConnection& connection() { return m_connection; }

private:
    RedisConnection m_connection;
    int m_instances;
    QByteArray m_secret;
};

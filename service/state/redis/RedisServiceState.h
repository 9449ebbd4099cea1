#pragma once

#include "service/state/ServiceState.h"
#include "service/state/redis/RedisConnection.h"

// The answers and the registry hosts' budgets shared through one Redis server by
// several instances of the service. Its connection comes back by itself when
// Redis went away; open it once whoever reports its changes listens.
class RedisServiceState : public ServiceState
{
public:
    // instances: how many share the state, for each one's share of the limits
    // while Redis is gone.
    RedisServiceState(const RedisAddress& address, int instances);

    std::unique_ptr<AnswerStore> answerStore(const ServiceLimits& limits) override;
    std::unique_ptr<StartBudget> startBudget(const QString& host, const ServiceLimits& limits,
                                             const HostLimit& ceiling) override;

    RedisConnection& connection() { return m_connection; }

private:
    RedisConnection m_connection;
    int m_instances;
};

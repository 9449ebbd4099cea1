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
    // while Redis is gone. secret signs the answers shared; without one, none are.
    RedisServiceState(const RedisAddress& address, int instances, QByteArray secret);

    std::unique_ptr<AnswerStore> answerStore(const ServiceLimits& limits, const QByteArray& registries) override;
    std::unique_ptr<StartBudget> startBudget(const QString& host, const ServiceLimits& limits,
                                             const HostLimit& ceiling) override;

    RedisConnection& connection() { return m_connection; }

private:
    RedisConnection m_connection;
    int m_instances;
    QByteArray m_secret;
};

#include "service/state/redis/RedisServiceState.h"
#include "service/state/redis/RedisAnswerStore.h"
#include "service/state/redis/RedisStartBudget.h"

RedisServiceState::RedisServiceState(const RedisAddress& address, int instances)
    : m_connection(address), m_instances(instances)
{
}

std::unique_ptr<AnswerStore> RedisServiceState::answerStore(const ServiceLimits& limits)
{
    return std::make_unique<RedisAnswerStore>(m_connection, limits);
}

std::unique_ptr<StartBudget> RedisServiceState::startBudget(const QString& host, const ServiceLimits& limits,
                                                           const HostLimit& ceiling)
{
    return std::make_unique<RedisStartBudget>(m_connection, host, limits, ceiling, m_instances);
}

/*
 * Makes the answer stores and start budgets that share this object's single Redis connection, so
 * it must live longer than the budgets, which refer to it.
 */
#include "service/state/redis/RedisStateBackend.h"
#include "service/state/redis/RedisAnswerStore.h"
#include "service/state/redis/RedisStartBudget.h"

RedisStateBackend::RedisStateBackend(const RedisAddress& address, int instances)
    : m_connection(address), m_instances(instances)
{
}

std::unique_ptr<AnswerStore> RedisStateBackend::answerStore(const ServiceLimits& limits)
{
    return std::make_unique<RedisAnswerStore>(m_connection, limits);
}

std::unique_ptr<StartBudget> RedisStateBackend::startBudget(const QString& host, const ServiceLimits& limits)
{
    return std::make_unique<RedisStartBudget>(m_connection, host, limits, m_instances);
}

/*
 * Builds the three kinds of state store that talk to Redis, passing each the one connection held
 * here. The instance count goes to the start budgets and day counts, which keep limits, while the
 * secret and the registries go to the answer store alone.
 */
#include "service/state/redis/RedisStateBackend.h"
#include "service/state/redis/RedisAnswerStore.h"
#include "service/state/redis/RedisDayCount.h"
#include "service/state/redis/RedisStartBudget.h"

RedisStateBackend::RedisStateBackend(const RedisAddress& address, int instances, QByteArray secret)
    : m_connection(address), m_instances(instances), m_secret(std::move(secret))
{
}

std::unique_ptr<AnswerStore> RedisStateBackend::answerStore(const ServicePolicy& limits,
                                                            const QByteArray& registries)
{
    // m_secret is passed, not moved, so a later call still has it.
    return std::make_unique<RedisAnswerStore>(m_connection, limits, m_secret, registries);
}

std::unique_ptr<StartBudget> RedisStateBackend::startBudget(const QString& host, const ServicePolicy& limits,
                                                           const HostLimit& ceiling)
{
    return std::make_unique<RedisStartBudget>(m_connection, host, limits, ceiling, m_instances);
}

std::unique_ptr<DayCount> RedisStateBackend::dayCount(const QString& budget, int cap)
{
    return std::make_unique<RedisDayCount>(m_connection, budget, cap, m_instances);
}

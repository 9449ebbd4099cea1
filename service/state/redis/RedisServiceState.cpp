/*
 * Hands out answer stores and start budgets that all work over the one connection held here. A
 * budget keeps a reference to that connection, so this object must outlive it.
 */
#include "service/state/redis/RedisServiceState.h"
#include "service/state/redis/RedisAnswerStore.h"
#include "service/state/redis/RedisStartBudget.h"

// Only stores the address: nothing connects until open is called on the connection, and until then
// budgets decide from their own share.
RedisServiceState::RedisServiceState(const RedisAddress& address, int instances, QByteArray secret)
    : m_connection(address), m_instances(instances), m_secret(std::move(secret))
{
}

std::unique_ptr<AnswerStore> RedisServiceState::answerStore(const ServiceLimits& limits,
                                                            const QByteArray& registries)
{
    return std::make_unique<RedisAnswerStore>(m_connection, limits, m_secret, registries);
}

std::unique_ptr<StartBudget> RedisServiceState::startBudget(const QString& host, const ServiceLimits& limits,
                                                           const HostLimit& ceiling)
{
    return std::make_unique<RedisStartBudget>(m_connection, host, limits, ceiling, m_instances);
}

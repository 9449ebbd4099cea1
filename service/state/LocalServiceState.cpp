/*
 * Each call makes a new object that its caller owns; the registries' digest and the host go
 * unused, as neither object is given a key to share under.
 */
#include "service/state/LocalServiceState.h"
#include "service/state/LocalAnswerStore.h"
#include "service/gate/LocalStartBudget.h"

std::unique_ptr<AnswerStore> LocalServiceState::answerStore(const ServiceLimits& limits, const QByteArray&)
{
    return std::make_unique<LocalAnswerStore>(limits);
}

std::unique_ptr<StartBudget> LocalServiceState::startBudget(const QString&, const ServiceLimits& limits,
                                                           const HostLimit& ceiling)
{
    return std::make_unique<LocalStartBudget>(limits, ceiling);
}

#include "service/state/LocalStateBackend.h"
#include "service/state/LocalAnswerStore.h"
#include "service/gate/LocalStartBudget.h"

std::unique_ptr<AnswerStore> LocalStateBackend::answerStore(const ServicePolicy& limits, const QByteArray&)
{
    return std::make_unique<LocalAnswerStore>(limits);
}

std::unique_ptr<StartBudget> LocalStateBackend::startBudget(const QString&, const ServicePolicy& limits,
                                                           const HostLimit& ceiling)
{
    return std::make_unique<LocalStartBudget>(limits, ceiling);
}

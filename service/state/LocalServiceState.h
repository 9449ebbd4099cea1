#pragma once

#include "service/state/ServiceState.h"

// Everything in this process's memory: what one service alone, and the window's
// own service, use.
class LocalServiceState : public ServiceState
{
public:
    std::unique_ptr<AnswerStore> answerStore(const ServiceLimits& limits, const QByteArray& registries) override;
    std::unique_ptr<StartBudget> startBudget(const QString& host, const ServiceLimits& limits,
                                             const HostLimit& ceiling) override;
};

#pragma once

#include "service/state/StateBackend.h"

// Everything in this process's memory: what one service alone, and the window's
// own service, use.
class LocalStateBackend : public StateBackend
{
public:
    std::unique_ptr<AnswerStore> answerStore(const ServicePolicy& limits, const QByteArray& registries) override;
    std::unique_ptr<StartBudget> startBudget(const QString& host, const ServicePolicy& limits,
                                             const HostLimit& ceiling) override;
};

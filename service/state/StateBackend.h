#pragma once

#include "service/state/AnswerStore.h"
#include "service/gate/ServicePolicy.h"
#include "service/gate/StartBudget.h"

#include <QString>

#include <memory>

// Where a check service keeps what it learns: the registries' answers and each
// registry host's budget. One service alone keeps them in its own memory;
// several instances of it may share them.
class StateBackend
{
public:
    virtual ~StateBackend() = default;

    // registries: a digest of the servers asked for every suffix (RegistryRoutes::
    // fingerprint()); answers are shared only among those that ask the same ones.
    virtual std::unique_ptr<AnswerStore> answerStore(const ServicePolicy& limits, const QByteArray& registries) = 0;
    // host is the registry server as "HOST:PORT"; ceiling the most it ever gets.
    virtual std::unique_ptr<StartBudget> startBudget(const QString& host, const ServicePolicy& limits,
                                                     const HostLimit& ceiling) = 0;
};

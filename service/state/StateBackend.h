#pragma once

#include "service/state/AnswerStore.h"
#include "service/gate/DayCount.h"
#include "service/gate/ServicePolicy.h"
#include "service/gate/StartBudget.h"

#include <QString>

#include <memory>

// Where a check service keeps what it learns: the registries' answers, each registry
// host's budget and the lookups of a day an operator caps. One service alone keeps
// them in its own memory, its day's lookups in its state folder; several instances
// of it may share them all.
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
    // budget names the one whose starts its operator caps at cap a day, the same in
    // every instance and after a restart (RegistryRoute::Server::budget).
    virtual std::unique_ptr<DayCount> dayCount(const QString& budget, int cap) = 0;
};

#pragma once

#include "service/registry/DomainName.h"

#include <QString>

#include <functional>

// What the look-ahead asks of the registry it looks ahead for.
class LookAheadTarget
{
public:
    virtual ~LookAheadTarget() = default;

    // Asks about the name behind every check, unless its answer is kept or it is
    // being asked already. done comes once nothing more will be asked for it,
    // possibly before this returns.
    virtual void askAhead(const DomainName& name, std::function<void()> done) = 0;
    // The look-ahead no longer wants the name. Unless a check has come for it, its
    // lookup ends if it is still waiting for its turn, and nothing more is asked for
    // it; a lookup under way finishes, and its answer is kept.
    virtual void withdraw(const QString& ace) = 0;
    // The host ("HOST:PORT") asked about the name first; empty when none would be.
    virtual QString firstHost(const DomainName& name) const = 0;
};

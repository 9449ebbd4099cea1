#pragma once

#include "service/gate/AdaptiveLimit.h"
#include "service/gate/StartDecision.h"

#include <chrono>
#include <functional>

// How many lookups one registry host may get: at most a few at a time and a few
// a second, as many as its adapted limit allows now, and none while it has asked to
// be left alone. Asked before every
// start, so that where the budget is kept (in this process, or shared by several
// instances of the service) is the budget's business alone.
class StartBudget
{
public:
    virtual ~StartBudget() = default;

    // decided may be called before ask returns.
    virtual void ask(std::function<void(StartDecision)> decided) = 0;
    // The host asked to be left alone this long; a shorter pause than one already
    // known changes nothing.
    virtual void backOff(std::chrono::milliseconds pause) = 0;
    // How a lookup it let start went: the limit adapts to it.
    virtual void report(AdaptiveLimit::Outcome outcome) = 0;
    // The host's limit now.
    virtual HostLimit limit() const = 0;
};

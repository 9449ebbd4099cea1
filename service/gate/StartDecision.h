#pragma once

#include "service/gate/StartPermit.h"

#include <QString>

#include <chrono>

// A registry host's budget's answer to "may a lookup start now?".
struct StartDecision
{
    enum class Verdict {
        Start,     // yes: permit is held while the lookup runs
        Wait,      // not yet: ask again after time, or as soon as a lookup has ended
        BackedOff, // the host asked to be left alone, for time from now
    };

    Verdict verdict = Verdict::Wait;
    std::chrono::milliseconds time{0};
    StartPermit permit;
    // BackedOff: why, in German, where it is more than the host's own pause.
    QString reason = {};
};

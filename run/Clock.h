#pragma once

#include "core/LocalTime.h"

#include <QDateTime>

// Where the run takes "now" from, so that tests can fix the time.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock : public Clock
{
public:
    QDateTime now() const override { return LocalTime::now(); }
};

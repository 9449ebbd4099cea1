#pragma once

#include <QString>

#include <chrono>

// A time span as a reason says it: whole seconds as seconds ("10 s"), anything else in
// milliseconds ("250 ms").
inline QString durationText(std::chrono::milliseconds span)
{
    const qint64 ms = span.count();
    return ms % 1000 == 0 ? QStringLiteral("%1 s").arg(ms / 1000) : QStringLiteral("%1 ms").arg(ms);
}

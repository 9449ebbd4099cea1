#pragma once

#include <QString>

#include <chrono>
#include <optional>

// How far a check run has come.
struct CheckProgress
{
    qsizetype done = 0;
    qsizetype total = 0;      // read so far
    bool totalKnown = false;  // the input is read to its end
    qsizetype free = 0;
    QString slowestSuffix;    // of the registry that will take longest; empty when none waits
    std::optional<std::chrono::seconds> timeLeft; // for what has been read; none before answers come
};

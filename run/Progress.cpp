/*
 * Turns the remaining and planned lengths into a percentage, then limits it for display.
 */
#include "run/Progress.h"

#include <algorithm>
#include <cmath>

namespace Progress {

double value(qsizetype remaining, double planned)
{
    if (remaining == 0)
        return 100;
    const double r = static_cast<double>(remaining);
    const double q = planned / 100;
    // With 50 characters left of 200 planned, 50 / 2 is 25, giving 75.
    return std::floor(100 - r / q);
}

float shown(double value)
{
    return static_cast<float>(std::clamp(value, 0.0, 100.0));
}

} // namespace Progress

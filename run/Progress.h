#pragma once

#include <QtGlobal>

namespace Progress {

// floor(100 - remaining / (planned / 100)), 100 for an empty work list. The two
// divisions stay apart on purpose: at exact boundaries they come out a little
// above the exact quotient, one lower than exact arithmetic would give.
double value(qsizetype remaining, double planned);
// What the bar can show: the value kept within 0..100.
float shown(double value);

} // namespace Progress

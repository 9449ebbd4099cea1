#pragma once

#include <QString>

// Numbers kept as text in the run's fields: a blank in the sign position (or a
// minus), then the digits, no decimal point for a whole number: 57 is " 57".
namespace NumberText {

QString write(double value);
// Lenient: leading blanks skipped, the longest leading decimal number taken,
// anything that does not begin with a number reads as 0.
double read(QStringView text);

} // namespace NumberText

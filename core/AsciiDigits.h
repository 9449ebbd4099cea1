#pragma once

#include <QByteArrayView>

#include <algorithm>

// One digit or more, 0 to 9 and nothing else: how protocols write their numbers, without
// the blanks and signs QByteArray::toLongLong also takes.
inline bool isAsciiDigits(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

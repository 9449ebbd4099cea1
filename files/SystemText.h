#pragma once

#include <QByteArray>
#include <QString>
#include <QStringConverter>

// The system's 8-bit encoding (the ANSI code page on Windows, UTF-8 elsewhere): the
// program writes its files in it, without a byte-order mark, and reads a file that
// carries no mark in it.
namespace SystemText {

inline constexpr QStringConverter::Encoding encoding = QStringConverter::System;

QByteArray encode(QStringView text);

} // namespace SystemText

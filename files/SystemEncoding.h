#pragma once

#include <QByteArray>
#include <QString>
#include <QStringConverter>

// The system's 8-bit encoding (the ANSI code page on Windows, UTF-8 elsewhere): the
// program writes its files in it, without a byte-order mark. (Domain lists are read by
// ListDecoder, which takes UTF-8 and Windows-1252 alike.)
namespace SystemEncoding {

inline constexpr QStringConverter::Encoding encoding = QStringConverter::System;

QByteArray encode(QStringView text);

} // namespace SystemEncoding

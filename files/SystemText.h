#pragma once

#include <QByteArray>
#include <QString>

// The one place that turns text into file bytes and back: the system's 8-bit
// encoding (the ANSI code page on Windows, UTF-8 elsewhere), no byte-order mark.
namespace SystemText {

QByteArray encode(QStringView text);
QString decode(QByteArrayView bytes);

} // namespace SystemText

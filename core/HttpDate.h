#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>

// HTTP's date, "Sun, 06 Nov 1994 08:49:37 GMT" (RFC 9110 5.6.7), in English whatever the
// locale: written by the service's answers, read from a registry's Retry-After.
namespace HttpDate {

QByteArray write(const QDateTime& at);
// An invalid QDateTime when the text is no such date.
QDateTime read(QByteArrayView text);

} // namespace HttpDate

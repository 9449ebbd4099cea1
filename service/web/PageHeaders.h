#pragma once

#include <QByteArray>
#include <QList>

#include <utility>

// The headers every answer for browsers carries: the page may run only the service's
// own script and style, send forms and requests only to the service, be framed by no
// other page, and tell no other site where it came from; no type is guessed.
namespace PageHeaders {

QList<std::pair<QByteArray, QByteArray>> forType(const QByteArray& contentType);

} // namespace PageHeaders

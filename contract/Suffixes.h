#pragma once

#include <QStringList>

// The ten suffixes the service checks. Their order is the window's: a wildcard entry
// is checked under the first at once and queued under the other nine in this order.
namespace Suffixes {

const QStringList& all();
bool isSupported(QStringView suffix);

} // namespace Suffixes

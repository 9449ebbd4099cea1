#pragma once

#include <QStringList>

// The window's ten suffixes: those the window offers, those avelin-server answers for
// unless --suffixes names others, and what a wildcard entry (name.*) stands for where
// no list is chosen. Their order is the window's: a wildcard entry is checked under the
// first at once and queued under the other nine in this order.
namespace Suffixes {

const QStringList& all();

} // namespace Suffixes

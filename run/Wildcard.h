#pragma once

#include <QString>
#include <QStringList>

// A wildcard entry ("name.*") stands for its name part under the ten suffixes the
// check service supports.
namespace Wildcard {

// The name is checked under this suffix in the step that takes the entry.
inline constexpr QLatin1StringView firstSuffix{"de"};
// The other nine, in the order in which they stand in the work list afterwards.
const QStringList& queuedSuffixes();

// An entry is expanded only when it has a "*", a "." and no "*" before that ".":
// without a dot there is no name part, and a "*" in the name part would expand
// again in every queued name, so that a run could never end.
bool isExpandable(QStringView entry);
// The characters before the first ".".
QStringView namePart(QStringView entry);

} // namespace Wildcard

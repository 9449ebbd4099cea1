#pragma once

#include <QString>
#include <QStringList>

// A wildcard entry ("name.*") stands for its name part under the ten supported
// suffixes, in their order: the window checks the first name at once and queues the
// other nine, and whoever looks ahead for the window expands it the same way.
namespace Wildcard {

// An entry is expanded only when it has a "*", a "." and no "*" before that ".":
// without a dot there is no name part, and a "*" in the name part would expand
// again in every queued name, so that a run could never end.
bool isExpandable(QStringView entry);
// The characters before the first ".".
QStringView namePart(QStringView entry);

// The suffix the name is checked under in the step that takes the entry.
const QString& firstSuffix();
// The other nine, in the order in which they stand in the work list afterwards.
const QStringList& queuedSuffixes();

// Its name part under each of suffixes, in their order: what avelin-check's --suffixes
// makes of it.
QStringList expanded(QStringView entry, const QStringList& suffixes);

} // namespace Wildcard

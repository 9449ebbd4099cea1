#pragma once

#include "core/Result.h"

#include <QStringList>

// A list of names as people type or paste it into the check page: the import's field
// rules (commas or line ends between names, blanks and quotation marks around them
// dropped), empty fields passed over, and "name.*" as the names it stands for: the name
// under each of the service's wildcard suffixes (the window's ten, unless --suffixes
// names others), in their order.
namespace NameList {

// What one list may hold, wildcards expanded: more would keep a page, and the
// registries, busy for far too long.
inline constexpr qsizetype longest = 1000;

// The names in order; refused, in German, when they are more than longest, before
// any of them is asked.
Result<QStringList> read(QStringView text, const QStringList& wildcardSuffixes);
// What "name.*" stands for, in German, to follow "den Namen": "unter der Endung .de",
// "unter den Endungen .de, .eu und .at".
QString underSuffixes(const QStringList& wildcardSuffixes);

} // namespace NameList

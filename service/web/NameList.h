#pragma once

#include "core/Result.h"

#include <QStringList>

// A list of names as people type or paste it into the check page: the import's field
// rules (commas or line ends between names, blanks and quotation marks around them
// dropped), empty fields passed over, and "name.*" as the ten names it stands for, as
// in the window.
namespace NameList {

// What one list may hold, wildcards expanded: more would keep a page, and the
// registries, busy for far too long.
inline constexpr qsizetype longest = 1000;

// The names in order; refused, in German, when they are more than longest, before
// any of them is asked.
Result<QStringList> read(QStringView text);

} // namespace NameList

#pragma once

#include "core/Result.h"

class QCoreApplication;

// Qt's own texts (the "Ja" and "Nein" of the message boxes, the text boxes' context
// menu, the command line's help) in German, whatever the user's locale: the window
// speaks German only, and a mix of the two languages would be worse than either.
namespace QtTranslation {

Result<void> installGerman(QCoreApplication& app);

} // namespace QtTranslation

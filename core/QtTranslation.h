#pragma once

#include "core/Result.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

// Qt's own texts (the "Ja" and "Nein" of the message boxes, the text boxes' context
// menu, the command line's help) in German, whatever the user's locale: every program
// of Avelin speaks German only, and a mix of the two languages would be worse than either.
// Installed before the first text is made: the command line's help options take theirs
// when they are added.
namespace QtTranslation {

inline Result<void> installGerman(QCoreApplication& app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_de"), folder)) {
        delete translator;
        return Failure{QStringLiteral("Die deutschen Texte von Qt (qtbase_de.qm) fehlen in \u201E%1\u201C; "
                                      "Schaltflächen, Menüs und die Hilfe erscheinen daher englisch.")
                           .arg(folder)};
    }
    QCoreApplication::installTranslator(translator);
    return {};
}

} // namespace QtTranslation

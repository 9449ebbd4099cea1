/*
 * Loads Qt's German texts and installs them, or returns a reason that the caller can show.
 */
#include "app/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace QtTranslation {

Result<void> installGerman(QCoreApplication& app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_de"), folder)) {
        delete translator;
        return Failure{QStringLiteral("Die deutschen Texte von Qt (qtbase_de.qm) fehlen in \u201E%1\u201C; "
                                      "Schaltflächen und Menüs erscheinen daher englisch.")
                           .arg(folder)};
    }
    // Installing takes no ownership; as a child of app, the translator stays alive as long as app
    // does.
    QCoreApplication::installTranslator(translator);
    return {};
}

} // namespace QtTranslation

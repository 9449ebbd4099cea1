/*
 * Takes the path from the view, has DomainListFile read and judge the file, and appends the
 * resulting lines only once a failure is ruled out and any question has been answered with yes.
 */
#include "files/DomainListImport.h"

#include "files/DomainListFile.h"
#include "files/ImportView.h"
#include "platform/MessageDialog.h"

void DomainListImport::Command5_Click()
{
    const QString title = QStringLiteral("Domainliste importieren");
    const QString path = m_view.Text7();
    if (path.isEmpty()) {
        m_dialog.inform(title, QStringLiteral("Bitte wählen Sie zuerst eine Textdatei mit einer Liste "
                                              "der zu importierenden Domains aus!"));
        return;
    }

    // The file is closed again before any box shows.
    const Result<DomainListFile::Lines> list = DomainListFile::read(path);
    if (!list) {
        m_dialog.inform(title, list.reason() + QStringLiteral("\n\nDie Domainliste bleibt unverändert."));
        return;
    }
    if (!list->question.isEmpty() && !m_dialog.ask(title, list->question))
        return;
    // A file that is empty or holds only blanks yields no fields, so nothing is appended.
    if (!list->lines.isEmpty())
        m_view.appendToText1(list->lines);
}

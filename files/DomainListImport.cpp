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
    const DomainListFile::Outcome outcome = DomainListFile::read(path);
    switch (outcome.state) {
    case DomainListFile::Outcome::State::Failed:
        m_dialog.inform(title, outcome.message + QStringLiteral("\n\nDie Domainliste bleibt unverändert."));
        return;
    case DomainListFile::Outcome::State::NeedsConfirmation:
        if (!m_dialog.ask(title, outcome.message))
            return;
        break;
    case DomainListFile::Outcome::State::Ready:
        break;
    }
    if (!outcome.lines.isEmpty())
        m_view.appendToText1(outcome.lines);
}

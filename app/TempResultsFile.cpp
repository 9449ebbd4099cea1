/*
 * Puts a results log into a text file, has an editor opened on it and offers to delete the file
 * later. A successful write sets m_check5, which the offer at the end reads; a failed write leaves
 * the flag as it was. A failed start is reported later through launchFailed, which recognises its
 * own launch by the command line.
 */
#include "app/TempResultsFile.h"

#include "files/FileFault.h"
#include "files/LogFile.h"
#include "platform/MessageDialog.h"
#include "platform/Module1.h"
#include "platform/ProgramLauncher.h"

#include <QDir>
#include <QFile>

namespace {

// A bare name, so writing, deleting and the path shown to the user all depend on the current
// folder staying the same between calls.
const QString tempFileName = QStringLiteral("avelin.temp.txt");

QString tempFilePath()
{
    return QDir::current().absoluteFilePath(tempFileName);
}

} // namespace

void TempResultsFile::show(const QString& log)
{
    if (log.isEmpty())
        return;
    const Result<void> written = LogFile::replace(tempFileName, log);
    if (!written) {
        m_dialog.inform(QStringLiteral("Prüfergebnisse anzeigen"),
                        QStringLiteral("Die temporäre Datei \u201E%1\u201C konnte nicht geschrieben werden.\n\n%2")
                            .arg(tempFilePath(), written.reason()));
        return;
    }
    // The flag follows the write, not the launch: a file whose editor fails to start is still
    // offered for deletion.
    m_launcher.start(editorCommandLine());
    m_check5 = 1;
}

void TempResultsFile::launchFailed(const QString& commandLine)
{
    // With the file's path, so that the user can open it by hand.
    if (commandLine == editorCommandLine())
        m_dialog.inform(QStringLiteral("Prüfergebnisse anzeigen"),
                        QStringLiteral("Der Texteditor konnte nicht gestartet werden. Die Ergebnisse stehen in "
                                       "\u201E%1\u201C; bitte öffnen Sie die Datei selbst.")
                            .arg(tempFilePath()));
}

QString TempResultsFile::editorCommandLine() const
{
    // No separator is added, so the folder must end in one: "C:\Windows\" gives
    // "C:\Windows\notepad.exe avelin.temp.txt".
    return Module1::GetWindowsDir() + QStringLiteral("notepad.exe ") + tempFileName;
}

void TempResultsFile::OfferTempFileDeletion()
{
    if (m_check5 != 1)
        return;
    if (!m_dialog.ask(
            QStringLiteral("Temporäre Datei löschen"),
            QStringLiteral("Die Prüfergebnisse wurden temporär gespeichert. Soll die temporäre Datei gelöscht werden?")))
        return;
    if (QFile::remove(tempFileName))
        return;
    // Read before exists(), whose own system calls could replace the last error.
    const FileFault fault = lastFileFault();
    if (!QFile::exists(tempFileName)) // gone already
        return;
    m_dialog.inform(QStringLiteral("Temporäre Datei löschen"),
                    QStringLiteral("Die Datei \u201E%1\u201C konnte nicht gelöscht werden.%2")
                        .arg(tempFilePath(), fault == FileFault::NoPermission
                                                 ? QStringLiteral(" Es fehlt die Berechtigung dazu.")
                                                 : QString()));
}

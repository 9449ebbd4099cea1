/*
 * Keeps the three lists in step and turns a file selection into a full path for the import. A
 * chosen drive sets the directory list, whose Change then moves the file list and the drive list.
 * The loop ends there because setDrive() is quiet.
 */
#include "platform/widgets/ImportLists.h"

#include "platform/MessageDialog.h"
#include "platform/NativePath.h"
#include "platform/widgets/DirectoryList.h"
#include "platform/widgets/DriveList.h"
#include "platform/widgets/FileList.h"

namespace {

const QString title = QStringLiteral("Domainliste importieren");

} // namespace

ImportLists::ImportLists(DriveList& drive1, DirectoryList& dir1, FileList& file1, MessageDialog& dialog,
                         QObject* parent)
    : QObject(parent)
    , m_drive1(drive1)
    , m_dir1(dir1)
    , m_file1(file1)
    , m_dialog(dialog)
{
    connect(&m_drive1, &DriveList::Change, this, &ImportLists::Drive1_Change);
    connect(&m_dir1, &DirectoryList::Change, this, &ImportLists::Dir1_Change);
    connect(&m_dir1, &DirectoryList::OpenFailed, this, &ImportLists::Dir1_OpenFailed);
    connect(&m_file1, &FileList::Click, this, &ImportLists::File1_Click);
    connect(&m_file1, &FileList::DblClick, this, &ImportLists::File1_DblClick);
}

void ImportLists::Drive1_Change()
{
    const QString drive = m_drive1.Drive();
    // If the path is new, the directory list's Change has already run Dir1_Change() when setPath()
    // returns. A refusal leaves its path as it was, and the drive list goes back to that.
    if (!m_dir1.setPath(drive)) {
        // Back first, so that the window is consistent while the box is open.
        m_drive1.setDrive(m_dir1.Path());
        m_dialog.inform(title, QStringLiteral("Das Laufwerk \u201E%1\u201C ist nicht bereit. Bitte legen Sie "
                                              "einen Datenträger ein oder wählen Sie ein anderes Laufwerk.")
                                   .arg(drive));
        return;
    }
    // Matters when the drive's root was already the current directory: then no Change comes, and
    // this call still clears the file selection.
    m_file1.setPath(m_dir1.Path());
}

void ImportLists::Dir1_Change()
{
    m_file1.setPath(m_dir1.Path());
    // Outside Windows a directory below "/" may lie on another volume.
    m_drive1.setDrive(m_dir1.Path());
}

void ImportLists::Dir1_OpenFailed(const QString& path)
{
    m_dialog.inform(title, QStringLiteral("Der Ordner \u201E%1\u201C lässt sich nicht öffnen. Vielleicht "
                                          "fehlt die Berechtigung, oder es gibt ihn nicht mehr.")
                               .arg(path));
}

void ImportLists::File1_Click()
{
    const QString fileName = m_file1.FileName();
    if (!fileName.isEmpty())
        emit fileChosen(NativePath::join(m_file1.Path(), fileName));
}

void ImportLists::File1_DblClick()
{
    // The path goes out first, so a receiver knows the file when the import is requested.
    File1_Click();
    emit importRequested();
}

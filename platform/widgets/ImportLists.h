#pragma once

#include <QObject>

class DirectoryList;
class DriveList;
class FileList;
class MessageDialog;

// Links the drive, directory and file lists of the import group: a drive shows its
// root directory, a directory its files, and a file chosen there names the file to
// import. A drive or directory that cannot be listed gets a message box, and the
// lists stay where they were.
class ImportLists : public QObject
{
    Q_OBJECT

public:
    ImportLists(DriveList& drive1, DirectoryList& dir1, FileList& file1, MessageDialog& dialog,
                QObject* parent = nullptr);

signals:
    // The full path of the file the user selected, for the path field.
    void fileChosen(const QString& path);
    // A double-click on a file, after fileChosen: import that file now, also while a
    // run is active and "&Importieren" is disabled.
    void importRequested();

private:
    void Drive1_Change();
    void Dir1_Change();
    void Dir1_OpenFailed(const QString& path);
    void File1_Click();
    void File1_DblClick();

    DriveList& m_drive1;
    DirectoryList& m_dir1;
    FileList& m_file1;
    MessageDialog& m_dialog;
};

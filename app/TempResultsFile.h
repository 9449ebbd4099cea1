#pragma once

#include <QString>

class MessageDialog;
class ProgramLauncher;

// The results in the text editor, through the temporary file "avelin.temp.txt" in the
// current folder: written anew with the whole log for every view, and offered for
// deletion when the program ends, if a view wrote it.
class TempResultsFile
{
public:
    TempResultsFile(MessageDialog& dialog, ProgramLauncher& launcher) : m_dialog(dialog), m_launcher(launcher) {}

    // Writes the log to the file and opens it in the editor; an empty log shows nothing.
    void show(const QString& log);
    // The editor did not start: the user is told where the file is. Other programs'
    // command lines are not the file's.
    void launchFailed(const QString& commandLine);
    void OfferTempFileDeletion();

    // Check5, hidden flag: the file has been written (1), so quitting offers to delete it.
    int Check5() const { return m_check5; }

private:
    QString editorCommandLine() const;

    MessageDialog& m_dialog;
    ProgramLauncher& m_launcher;
    int m_check5 = 0;
};

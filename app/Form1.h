#pragma once

#include "files/DomainListImport.h"
#include "files/ImportView.h"
#include "contract/CheckAddress.h"
#include "run/RunView.h"

#include <QWidget>

#include <memory>

class Browser;
class CheckRun;
class Clock;
class DirectoryList;
class DriveList;
class FileList;
class ImportLists;
class DomainListEdit;
class LogView;
class LogoBox;
class MessageDialog;
class ProgressBar;
class ProgramLauncher;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TempResultsFile;

// The one window: the domain list, the import group, the results and the program
// commands. It shows what the check run does and hands the user's clicks to it.
class Form1 : public QWidget, public RunView, public ImportView
{
    Q_OBJECT

public:
    // What the window works with; whoever makes the window owns it all.
    struct Environment
    {
        CheckAddress checkAddress;
        QString programDir; // folder of the help and the maker's page
        Browser& browser;
        MessageDialog& dialog;
        ProgramLauncher& launcher;
        const Clock& clock;
    };

    explicit Form1(Environment environment, QWidget* parent = nullptr);
    ~Form1() override;

    // RunView
    QString Text1() const override;
    bool Check3() const override;
    QString Text5() const override;
    void setButtonEnabled(Button button, bool enabled) override;
    void setProgressBar1(float percent) override;

    // ImportView
    QString Text7() const override;
    void appendToText1(const QString& lines) override;

    const CheckRun& run() const { return *m_run; }
    int Check5() const;
    // True once the user confirmed quitting: nothing of the window runs any more.
    bool hasEnded() const { return m_ended; }

signals:
    // The user confirmed quitting: the program ends now.
    void programEnded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void orderTabs();
    void connectEvents();

    void Command3_Click(); // "B&eenden": quits after asking
    void Command4_Click(); // "&Hilfe": opens the help
    void Command5_Click(); // "&Importieren": imports the file named in Text7
    void Picture1_Click(); // the logo: opens the maker's page in the browser
    void Text2_DblClick(); // the results: opens them in the text editor
    void launchFailed(const QString& commandLine);
    QString helpCommandLine() const;
    void endProgram();
    QString programFile(const QString& name) const;

    Environment m_environment;
    std::unique_ptr<CheckRun> m_run;
    std::unique_ptr<DomainListImport> m_import;
    std::unique_ptr<TempResultsFile> m_tempFile;
    // Made once the lists it links are there.
    std::unique_ptr<ImportLists> m_importLists;

    // The controls keep the names the window has always had; README ("The window's
    // controls") lists each with its caption and role.
    QGroupBox* m_frame1 = nullptr;         // "Zu prüfende Domains"
    DomainListEdit* m_text1 = nullptr;     // the domain list
    QPushButton* m_command1 = nullptr;     // "&Start"
    QPushButton* m_command2 = nullptr;     // "&Abbruch"
    QGroupBox* m_frame2 = nullptr;         // "Domains importieren"
    QLineEdit* m_text7 = nullptr;          // the path of the file to import
    FileList* m_file1 = nullptr;           // the files of Dir1's folder
    QPushButton* m_command5 = nullptr;     // "&Importieren"
    DriveList* m_drive1 = nullptr;         // the drives
    DirectoryList* m_dir1 = nullptr;       // the folders of Drive1's drive
    QGroupBox* m_frame3 = nullptr;         // "Ergebnisse des Avelins"
    LogView* m_text2 = nullptr;            // the results log, read-only
    ProgressBar* m_progressBar1 = nullptr; // progress of the run, 0 to 100
    QCheckBox* m_check3 = nullptr;         // "Logdatei speichern als:"
    QLineEdit* m_text5 = nullptr;          // the log file's name, "avelin.log"
    QPushButton* m_command6 = nullptr;     // "&Jetzt speichern"
    QGroupBox* m_frame4 = nullptr;         // "Programm"
    LogoBox* m_picture1 = nullptr;         // the maker's logo
    QPushButton* m_command4 = nullptr;     // "&Hilfe"
    QPushButton* m_command3 = nullptr;     // "B&eenden"

    bool m_ended = false;
};

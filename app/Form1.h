#pragma once

#include "files/DomainListImport.h"
#include "files/ImportView.h"
#include "platform/CheckAddress.h"
#include "run/RunView.h"

#include <QWidget>

#include <memory>

class Browser;
class CheckRun;
class Clock;
class DirectoryList;
class DriveList;
class FileList;
class DomainListEdit;
class LogView;
class LogoBox;
class MessageDialog;
class ProgramLauncher;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The one window: the domain list, the import group, the results and the program
// commands. It shows what the check run does and hands the user's clicks to it.
class Form1 : public QWidget, public RunView, public ImportView
{
    Q_OBJECT

public:
    // What the window works with. Left empty, the real ones are made.
    struct Environment
    {
        CheckAddress service;
        QString programDir; // folder of the help and the maker's page
        Browser* browser = nullptr;
        MessageDialog* dialog = nullptr;
        ProgramLauncher* launcher = nullptr;
        const Clock* clock = nullptr;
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
    int Check5() const { return m_check5; }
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

    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Picture1_Click();
    void Text2_DblClick();
    void OfferTempFileDeletion();
    void endProgram();
    QString programFile(const QString& name) const;

    Environment m_environment;
    std::unique_ptr<Browser> m_ownBrowser;
    std::unique_ptr<MessageDialog> m_ownDialog;
    std::unique_ptr<ProgramLauncher> m_ownLauncher;
    std::unique_ptr<Clock> m_ownClock;
    std::unique_ptr<CheckRun> m_run;
    std::unique_ptr<DomainListImport> m_import;

    QGroupBox* m_frame1 = nullptr;
    DomainListEdit* m_text1 = nullptr;
    QPushButton* m_command1 = nullptr;
    QPushButton* m_command2 = nullptr;
    QGroupBox* m_frame2 = nullptr;
    QLineEdit* m_text7 = nullptr;
    FileList* m_file1 = nullptr;
    QPushButton* m_command5 = nullptr;
    DriveList* m_drive1 = nullptr;
    DirectoryList* m_dir1 = nullptr;
    QGroupBox* m_frame3 = nullptr;
    LogView* m_text2 = nullptr;
    QProgressBar* m_progressBar1 = nullptr;
    QCheckBox* m_check3 = nullptr;
    QLineEdit* m_text5 = nullptr;
    QPushButton* m_command6 = nullptr;
    QGroupBox* m_frame4 = nullptr;
    LogoBox* m_picture1 = nullptr;
    QPushButton* m_command4 = nullptr;
    QPushButton* m_command3 = nullptr;

    int m_check5 = 0; // the temporary results file has been written
    bool m_ended = false;
};

/*
 * Lays out the controls at fixed places, links their signals to the objects that do the work, and
 * answers those objects through the RunView and ImportView methods. The constructor makes the run
 * first, since the results box shows the run's own log, then the controls, which the tab order and
 * the connections need. Both ways out stop the browser and offer to delete the temporary file;
 * m_ended keeps a later close from doing so again. Failed program starts come back by a signal and
 * are told apart by their command line.
 */
#include "app/Form1.h"

#include "app/AccessKeyGuard.h"
#include "app/DomainListEdit.h"
#include "app/LogView.h"
#include "app/LogoBox.h"
#include "app/ProgressBar.h"
#include "app/TempResultsFile.h"
#include "platform/Browser.h"
#include "platform/MessageDialog.h"
#include "platform/Module1.h"
#include "platform/ProgramLauncher.h"
#include "platform/widgets/DirectoryList.h"
#include "platform/widgets/DriveList.h"
#include "platform/widgets/FileList.h"
#include "platform/widgets/ImportLists.h"
#include "run/CheckRun.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The title at rest; connectEvents() puts it in front of the import's progress and sets it back at
// 100.
const QString windowCaption = QStringLiteral("Tarvel Webhosting Avelin v1.1");

#ifdef Q_OS_WIN
const QString helpFileName = QStringLiteral("Avelin.chm");
#else
// Without an HTML Help viewer the same help comes as a plain page.
const QString helpFileName = QStringLiteral("Avelin.htm");
#endif

// Each control keeps its name, so that tests and accessibility tools find it.
template<typename Widget>
Widget* place(Widget* widget, const char* name, int left, int top, int width, int height)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

QPushButton* button(const QString& caption, QWidget* parent)
{
    auto* command = new QPushButton(caption, parent);
    command->setAutoDefault(false); // Enter and Esc press no button
    return command;
}

} // namespace

Form1::Form1(Environment environment, QWidget* parent)
    : QWidget(parent)
    , m_environment(std::move(environment))
{
    // The run gets the window as its view before any control exists, while the control pointers
    // are still null; the RunView methods may be called only after createControls().
    m_run = std::make_unique<CheckRun>(*this, m_environment.browser, m_environment.dialog,
                                       m_environment.checkAddress, m_environment.clock);
    m_import = std::make_unique<DomainListImport>(*this, m_environment.dialog);
    m_tempFile = std::make_unique<TempResultsFile>(m_environment.dialog, m_environment.launcher);

    setWindowTitle(windowCaption);
    setFixedSize(729, 467);
    createControls();
    orderTabs();
    connectEvents();
    m_text1->setFocus();
}

// Defined here, where the classes held by unique_ptr are complete; the header only declares them.
Form1::~Form1() = default;

void Form1::createControls()
{
    // Group boxes first: the controls that merely lie inside them are in front.
    m_frame1 = place(new QGroupBox(QStringLiteral("Zu prüfende Domains"), this), "Frame1", 8, 8, 305, 217);
    m_frame2 = place(new QGroupBox(QStringLiteral("Domains importieren"), this), "Frame2", 320, 8, 401, 217);
    m_frame3 = place(new QGroupBox(QStringLiteral("Ergebnisse des Avelins"), this), "Frame3", 8, 232, 473, 225);
    m_frame4 = place(new QGroupBox(QStringLiteral("Programm"), this), "Frame4", 488, 232, 233, 225);

    m_text1 = place(new DomainListEdit(this), "Text1", 16, 24, 289, 121);
    m_command1 = place(button(QStringLiteral("&Start"), this), "Command1", 16, 152, 289, 33);
    m_command2 = place(button(QStringLiteral("&Abbruch"), this), "Command2", 16, 192, 289, 25);
    // Off until setButtonEnabled() switches it on.
    m_command2->setEnabled(false);

    // Children of Frame2, placed from its corner at 320, 8: Text7 at 8, 17 stands at 328, 25 in
    // the window.
    m_text7 = place(new QLineEdit(m_frame2), "Text7", 8, 17, 185, 21);
    m_file1 = place(new FileList(m_frame2), "File1", 8, 44, 185, 162);
    m_command5 = place(button(QStringLiteral("&Importieren"), m_frame2), "Command5", 200, 16, 193, 25);
    m_drive1 = place(new DriveList(m_frame2), "Drive1", 200, 48, 193, 21);
    m_dir1 = place(new DirectoryList(m_frame2), "Dir1", 200, 80, 193, 126);

    m_text2 = place(new LogView(m_run->Text2(), this), "Text2", 16, 248, 457, 137);
    QPalette buttonFace = m_text2->palette();
    buttonFace.setColor(QPalette::Base, buttonFace.color(QPalette::Button));
    m_text2->setPalette(buttonFace);
    m_progressBar1 = place(new ProgressBar(this), "ProgressBar1", 16, 392, 457, 25);
    m_progressBar1->setRange(0, 100);
    m_progressBar1->setValue(0);
    m_progressBar1->setTextVisible(false);
    m_check3 = place(new QCheckBox(QStringLiteral("Logdatei speichern als:"), this), "Check3", 16, 424, 129, 17);
    m_text5 = place(new QLineEdit(QStringLiteral("avelin.log"), this), "Text5", 152, 424, 169, 21);
    // A child of Frame3: 320, 192 from that box's corner is 328, 424 in the window, level with
    // Check3 and Text5.
    m_command6 = place(button(QStringLiteral("&Jetzt speichern"), m_frame3), "Command6", 320, 192, 145, 25);

    m_picture1 = place(new LogoBox(this), "Picture1", 496, 248, 220, 89);
    m_command4 = place(button(QStringLiteral("&Hilfe"), this), "Command4", 496, 344, 217, 73);
    m_command3 = place(button(QStringLiteral("B&eenden"), this), "Command3", 496, 424, 217, 25);

    for (QWidget* textBox : std::initializer_list<QWidget*>{m_text1, m_text7, m_text2, m_text5})
        AccessKeyGuard::guard(*textBox);
}

void Form1::orderTabs()
{
    const QList<QWidget*> order{m_text1,    m_text2, m_command1, m_command2, m_command3,
                                m_check3,   m_text5, m_command4, m_dir1,     m_file1,
                                m_drive1,   m_text7, m_command5, m_command6};
    // Each call links two neighbours, so the pairs must run through the list in order: 14 controls
    // make 13 links.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void Form1::connectEvents()
{
    // A long list goes into Text1 a slice at a time; its progress stands in the title,
    // which neither the run's progress bar nor the fixed layout has to share.
    connect(m_text1, &DomainListEdit::filling, this, [this](int percent) {
        // The caption goes in first and the second arg() searches the result again, so the caption
        // must hold no marker such as %1. The closing percent sign has no digit after it and stays
        // as it is.
        setWindowTitle(percent < 100 ? QStringLiteral("%1 – Domainliste wird importiert: %2 %").arg(windowCaption).arg(percent)
                                     : windowCaption);
    });
    connect(m_command1, &QPushButton::clicked, m_run.get(), &CheckRun::Command1_Click);
    connect(m_command2, &QPushButton::clicked, m_run.get(), &CheckRun::Command2_Click);
    connect(m_command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(m_command4, &QPushButton::clicked, this, &Form1::Command4_Click);
    connect(m_command5, &QPushButton::clicked, this, &Form1::Command5_Click);
    connect(m_command6, &QPushButton::clicked, m_run.get(), &CheckRun::SaveLogFile);
    connect(m_picture1, &LogoBox::Click, this, &Form1::Picture1_Click);
    connect(m_text2, &LogView::DblClick, this, &Form1::Text2_DblClick);
    connect(&m_environment.launcher, &ProgramLauncher::failed, this, &Form1::launchFailed);

    m_importLists = std::make_unique<ImportLists>(*m_drive1, *m_dir1, *m_file1, m_environment.dialog);
    connect(m_importLists.get(), &ImportLists::fileChosen, m_text7, &QLineEdit::setText);
    // Not through the button: it is disabled during a run, and a double-click still imports.
    connect(m_importLists.get(), &ImportLists::importRequested, this, &Form1::Command5_Click);
}

QString Form1::Text1() const
{
    // Asked during an import, crlfText() first puts in all that is still pending; that sends
    // filling(100), which also resets the title.
    return m_text1->crlfText();
}

bool Form1::Check3() const
{
    return m_check3->isChecked();
}

QString Form1::Text5() const
{
    return m_text5->text();
}

void Form1::setButtonEnabled(Button button, bool enabled)
{
    switch (button) {
    case Button::Command1: m_command1->setEnabled(enabled); break;
    case Button::Command2: m_command2->setEnabled(enabled); break;
    case Button::Command4: m_command4->setEnabled(enabled); break;
    case Button::Command5: m_command5->setEnabled(enabled); break;
    case Button::Command6: m_command6->setEnabled(enabled); break;
    }
}

void Form1::setProgressBar1(float percent)
{
    // The cast cuts off the fraction: 99.9 shows as 99, and the bar is full only from 100 on.
    m_progressBar1->setValueForNextFrame(static_cast<int>(percent));
}

QString Form1::Text7() const
{
    return m_text7->text();
}

void Form1::appendToText1(const QString& lines)
{
    m_text1->appendCrlfText(lines);
}

int Form1::Check5() const
{
    return m_tempFile->Check5();
}

// Closing the window this way asks for no confirmation, unlike Command3_Click(), and is never
// refused. After endProgram() the browser has been stopped and the offer made, so a close is
// merely accepted.
void Form1::closeEvent(QCloseEvent* event)
{
    if (!m_ended) {
        // A run in progress is dropped where it is: no page may complete it now.
        m_environment.browser.Stop();
        m_tempFile->OfferTempFileDeletion();
    }
    event->accept();
}

void Form1::Command3_Click()
{
    // A no leaves everything as it is, a run in progress included.
    if (!m_environment.dialog.ask(QStringLiteral("Avelin beenden"),
                                   QStringLiteral("Möchten Sie das Programm wirklich beenden?")))
        return;
    m_environment.browser.Stop();
    m_tempFile->OfferTempFileDeletion();
    endProgram();
}

void Form1::Command4_Click()
{
    m_environment.launcher.start(helpCommandLine());
}

// Both the button and importRequested end here. DomainListImport has the window as its ImportView,
// with Text7() for the path and appendToText1() for the lines.
void Form1::Command5_Click()
{
    m_import->Command5_Click();
}

void Form1::Picture1_Click()
{
    const QString page = programFile(QStringLiteral("Tarvel.htm"));
    m_environment.browser.Navigate(page);
    // The browser is out of sight and only fails quietly; the user should know where to look.
    const QFileInfo file(page);
    if (!file.isFile() || !file.isReadable())
        m_environment.dialog.inform(
            QStringLiteral("Tarvel Webhosting"),
            QStringLiteral("Die Seite \u201E%1\u201C konnte nicht geöffnet werden: Die Datei fehlt oder "
                           "ist nicht lesbar.")
                .arg(page));
}

void Form1::Text2_DblClick()
{
    m_tempFile->show(m_run->Text2().text());
}

// The signal says only which command line failed, so the help is recognised by building its line
// again; helpCommandLine() must give the same string both times. Any other line is left to
// m_tempFile, which starts programs through the same launcher.
void Form1::launchFailed(const QString& commandLine)
{
    // With the file's path, so that the user can open it by hand.
    if (commandLine == helpCommandLine())
        m_environment.dialog.inform(
            QStringLiteral("Hilfe"),
            QStringLiteral("Die Hilfe konnte nicht geöffnet werden. Sie steht in \u201E%1\u201C; bitte öffnen "
                           "Sie die Datei selbst.")
                .arg(programFile(helpFileName)));
    else
        m_tempFile->launchFailed(commandLine);
}

QString Form1::helpCommandLine() const
{
    // The program name is joined on directly, so GetWindowsDir() has to end in a separator.
    return Module1::GetWindowsDir() + QStringLiteral("hh.exe ") + programFile(helpFileName);
}

void Form1::endProgram()
{
    // At once: no closing line, no log save, and the close handler must not ask again.
    m_ended = true;
    // m_ended is set before the window hides and the signal goes out, so a close that follows from
    // either asks nothing.
    hide();
    emit programEnded();
}

QString Form1::programFile(const QString& name) const
{
    // filePath() puts in the separator where one is needed: "C:/Avelin" and "Tarvel.htm" become
    // "C:\Avelin\Tarvel.htm" on Windows.
    return QDir::toNativeSeparators(QDir(m_environment.programDir).filePath(name));
}

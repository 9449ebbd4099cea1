/*
 * Drives the main window through its own controls and checks what it shows, logs, writes to disk,
 * launches and asks. A test usually builds a Window, fills the domain list and clicks Start; the
 * run then stands still until the test completes the fake browser with the address of a result
 * page, which lets the log grow and sends out the next entry. Tests that write files create a
 * CurrentFolder before the Window, so that the folder is in place first and goes away last. The
 * two whole runs at the end use a CurlBrowser against an HTTP server in the same process and wait
 * in Qt's event loop, which serves both sides.
 */
#include "app/Form1.h"
#include "app/LogView.h"
#include "platform/network/CurlBrowser.h"
#include "run/CheckRun.h"
#include "run/TimeStamp.h"
#include "service/CheckServer.h"
#include "tests/mock/FakeBrowser.h"
#include "tests/mock/FixedClock.h"
#include "tests/mock/RecordingLauncher.h"
#include "tests/mock/ScriptedMessageDialog.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The window with a browser the test completes by hand, scripted message boxes,
// a recording launcher and a clock that stands still, in a fresh current folder.
struct Window
{
    // A browser passed in takes the place of the fake one, whose counters then say nothing about
    // the run. It has to outlive the Window, so the callers declare it first. The server text must
    // be one that fromServerAddress accepts, because its result is dereferenced without a test.
    explicit Window(Browser* realBrowser = nullptr, const QString& server = u"check.test"_s,
                    const QString& programDir = u"/opt/avelin tools"_s)
        : form({*CheckAddress::fromServerAddress(server), programDir,
                realBrowser ? *realBrowser : browser, dialog, launcher, clock})
    {
        // Visibility, focus and mouse tests need a window that is on screen, so no test has to
        // show it itself.
        form.show();
    }

    // Finds a control by its object name at whatever depth it sits. A wrong name or widget type
    // ends the whole test program through qFatal, so callers use the result without a null test.
    template<typename Widget = QWidget>
    Widget* control(const char* name)
    {
        auto* widget = form.findChild<Widget*>(QLatin1String(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }
    QPushButton* button(const char* name) { return control<QPushButton>(name); }
    // Reads the log that the run keeps, not the text in the box on screen. Tests of the display
    // compare the two.
    QString log() const { return form.run().Text2().text(); }
    // Replaces the whole list, and setPlainText also empties the undo history, so text put in this
    // way is the furthest that a later undo can go back.
    void type(const QString& list) { control<QPlainTextEdit>("Text1")->setPlainText(list); }

    FakeBrowser browser;
    ScriptedMessageDialog dialog;
    RecordingLauncher launcher;
    FixedClock clock;
    // Has to stay the last member: it is built from the browser, dialog, launcher and clock above,
    // and being destroyed first it never outlives them.
    Form1 form;
};

// Every test works in a folder of its own: the window writes beside the current one.
class CurrentFolder
{
public:
    CurrentFolder() : m_previous(QDir::currentPath()) { QDir::setCurrent(m_dir.path()); }
    // The body runs before the members are destroyed, so the process has left the temporary folder
    // by the time m_dir deletes it.
    ~CurrentFolder() { QDir::setCurrent(m_previous); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// A relative name lands in the current folder, hence in the test's own one if a CurrentFolder is
// alive. A failed open and a short write both give false, so callers wrap the call in QVERIFY.
bool writeFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Qt Test runs the private slots as tests in the order of their declaration, and a slot ending in
// _data supplies the rows for the one whose name it extends. The tests share no members, so they
// can be reordered or run singly.
class TestForm1 : public QObject
{
    Q_OBJECT

private slots:
    void initialState();
    void geometry_data();
    void geometry();
    void tabOrder();
    void keysInTheDomainList();
    void domainListTakenUnchanged_data();
    void domainListTakenUnchanged();
    void resultsAreReadOnlyAndKeepTheView();
    void accessKeys_data();
    void accessKeys();
    void quit_data();
    void quit();
    void closeDuringRunDropsIt();
    void tempFileThatCannotBeDeleted();
    void editorView();
    void editorViewFailures();
    void help();
    void logo();
    void importByButton();
    void importByDoubleClickDuringRun();
    void longImportKeepsTheWindowResponsive_data();
    void longImportKeepsTheWindowResponsive();
    void wholeRunAgainstLocalServer();
    void wholeRunThroughOurService();
};

// Checks the window as it stands before any input: only the cancel button is disabled, the log is
// empty, and the log file has a name but its box is not ticked.
void TestForm1::initialState()
{
    Window w;
    QCOMPARE(w.form.windowTitle(), u"Tarvel Webhosting Avelin v1.1"_s);
    QCOMPARE(w.form.size(), QSize(729, 467));
    // Equal minimum and maximum sizes are what keep the user from resizing the window, on which
    // the fixed rectangles in geometry_data rely.
    QCOMPARE(w.form.minimumSize(), w.form.maximumSize());
    for (const char* name : {"Command1", "Command3", "Command4", "Command5", "Command6"})
        QVERIFY2(w.button(name)->isEnabled(), name);
    QVERIFY(!w.button("Command2")->isEnabled());
    QCOMPARE(w.control<LogView>("Text2")->shownText(), QString());
    // Shown while nothing overflows too, greyed, as on the system the layout comes from.
    for (const char* name : {"Text1", "Text2"}) {
        const QScrollBar* bar = w.control<QAbstractScrollArea>(name)->verticalScrollBar();
        QVERIFY2(bar->isVisible(), name);
        QVERIFY2(!bar->isEnabled(), name);
    }
    QCOMPARE(w.control<QProgressBar>("ProgressBar1")->value(), 0);
    QCOMPARE(w.control<QProgressBar>("ProgressBar1")->maximum(), 100);
    QVERIFY(!w.control<QCheckBox>("Check3")->isChecked());
    QCOMPARE(w.control<QLineEdit>("Text5")->text(), u"avelin.log"_s);
    QCOMPARE(w.control<QLineEdit>("Text7")->text(), QString());
    // Qt reports a focus widget only once the window is active, so the wait has to come before the
    // focus check.
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    QCOMPARE(QApplication::focusWidget(), w.control("Text1"));
    // Check2 is 0 while idle; quit and editorView expect 1 during a run.
    QCOMPARE(w.form.run().Check2(), 0);
    // In a Qt dialog a default button answers to Return pressed in another control, which must not
    // start or end anything here.
    for (QPushButton* b : w.form.findChildren<QPushButton*>())
        QVERIFY(!b->autoDefault() && !b->isDefault());
}

// The rectangles of the controls are measured from the window, not from the frame around them.
// Frame4, for instance, ends at 488 + 233 = 721, which leaves 8 pixels to the right edge of the
// 729 wide window. A control that is moved needs its row changed here.
void TestForm1::geometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("rect"); // in the window's client area

    QTest::newRow("Frame1") << u"Frame1"_s << u"Zu prüfende Domains"_s << QRect(8, 8, 305, 217);
    QTest::newRow("Text1") << u"Text1"_s << u""_s << QRect(16, 24, 289, 121);
    QTest::newRow("Command1") << u"Command1"_s << u"&Start"_s << QRect(16, 152, 289, 33);
    QTest::newRow("Command2") << u"Command2"_s << u"&Abbruch"_s << QRect(16, 192, 289, 25);
    QTest::newRow("Frame2") << u"Frame2"_s << u"Domains importieren"_s << QRect(320, 8, 401, 217);
    QTest::newRow("Text7") << u"Text7"_s << u""_s << QRect(328, 25, 185, 21);
    QTest::newRow("File1") << u"File1"_s << u""_s << QRect(328, 52, 185, 162);
    QTest::newRow("Drive1") << u"Drive1"_s << u""_s << QRect(520, 56, 193, 21);
    QTest::newRow("Dir1") << u"Dir1"_s << u""_s << QRect(520, 88, 193, 126);
    QTest::newRow("Command5") << u"Command5"_s << u"&Importieren"_s << QRect(520, 24, 193, 25);
    QTest::newRow("Frame3") << u"Frame3"_s << u"Ergebnisse des Avelins"_s << QRect(8, 232, 473, 225);
    QTest::newRow("Text2") << u"Text2"_s << u""_s << QRect(16, 248, 457, 137);
    QTest::newRow("ProgressBar1") << u"ProgressBar1"_s << u""_s << QRect(16, 392, 457, 25);
    QTest::newRow("Check3") << u"Check3"_s << u"Logdatei speichern als:"_s << QRect(16, 424, 129, 17);
    QTest::newRow("Text5") << u"Text5"_s << u"avelin.log"_s << QRect(152, 424, 169, 21);
    QTest::newRow("Command6") << u"Command6"_s << u"&Jetzt speichern"_s << QRect(328, 424, 145, 25);
    QTest::newRow("Frame4") << u"Frame4"_s << u"Programm"_s << QRect(488, 232, 233, 225);
    QTest::newRow("Picture1") << u"Picture1"_s << u""_s << QRect(496, 248, 220, 89);
    QTest::newRow("Command4") << u"Command4"_s << u"&Hilfe"_s << QRect(496, 344, 217, 73);
    QTest::newRow("Command3") << u"Command3"_s << u"B&eenden"_s << QRect(496, 424, 217, 25);
}

void TestForm1::geometry()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, rect);

    Window w;
    // Looks the control up directly instead of through control(), so a missing name fails this row
    // and lets the other rows run.
    QWidget* widget = w.form.findChild<QWidget*>(name);
    QVERIFY(widget);
    QVERIFY(widget->isVisible());
    // mapTo adds up the positions of the parents in between, so the result is the same whether a
    // control is a child of its frame or of the window.
    QCOMPARE(QRect(widget->mapTo(&w.form, QPoint(0, 0)), widget->size()), rect);
    // Stays empty for widgets that are neither group box, button nor line edit, which matches the
    // empty caption in their rows. For Text7, a line edit, the empty caption is really compared.
    QString shown;
    if (auto* box = qobject_cast<QGroupBox*>(widget))
        shown = box->title();
    else if (auto* b = qobject_cast<QAbstractButton*>(widget))
        shown = b->text();
    else if (auto* line = qobject_cast<QLineEdit*>(widget))
        shown = line->text();
    QCOMPARE(shown, caption);
}

void TestForm1::tabOrder()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    const QStringList expected{u"Text1"_s, u"Text2"_s, u"Command1"_s, u"Command3"_s, u"Check3"_s,
                               u"Text5"_s, u"Command4"_s, u"Dir1"_s,  u"File1"_s, u"Drive1"_s,
                               u"Text7"_s, u"Command5"_s, u"Command6"_s};
    QStringList visited;
    // Notes the focused control before pressing Tab, so the first entry is the one the window
    // opens with. Thirteen names mean thirteen Tabs, and the last one has to lead back to Text1.
    // Tab must also leave the text boxes rather than be typed into them.
    for (int i = 0; i < expected.size(); ++i) {
        visited.append(QApplication::focusWidget()->objectName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited, expected); // "&Abbruch" is skipped while disabled
    QCOMPARE(QApplication::focusWidget()->objectName(), u"Text1"_s);
}

// Return, Shift+Return and Escape belong to the list while it has the focus: the first two start a
// line, the last does nothing, and none of them reaches a button.
void TestForm1::keysInTheDomainList()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    QWidget* text1 = w.control("Text1");
    QTest::keyClicks(text1, u"a.de"_s);
    QTest::keyClick(text1, Qt::Key_Return);
    QTest::keyClicks(text1, u"b.*"_s);
    // In a Qt text box Shift+Return enters a line separator, U+2028, where Return starts a new
    // paragraph. The expected text wants CR LF for both.
    QTest::keyClick(text1, Qt::Key_Return, Qt::ShiftModifier); // a new line on screen too
    QTest::keyClicks(text1, u"c.de"_s);
    QTest::keyClick(text1, Qt::Key_Escape);
    QCOMPARE(w.form.Text1(), u"a.de\r\nb.*\r\nc.de"_s);
    QCOMPARE(w.log(), QString()); // no button was pressed
    QCOMPARE(QApplication::focusWidget(), text1);
}

void TestForm1::domainListTakenUnchanged_data()
{
    QTest::addColumn<QString>("typed"); // put into the box as by paste
    QTest::addColumn<QString>("list"); // what Start takes

    // Import and paste may bring other line ends: the run sees CR LF only.
    QTest::newRow("line ends") << u"x.de\r\ny.de\rz.de\n"_s << u"x.de\r\ny.de\r\nz.de\r\n"_s;
    // The plain text Qt returns for a document has ordinary blanks in place of U+00A0, so this row
    // fails if the list is taken from there as it is.
    QTest::newRow("no-break space") << u"a\u00A0b.de"_s << u"a\u00A0b.de"_s;
    // Blanks around an entry are not trimmed: the first entry goes out as " a.de" followed by a
    // tab and a blank.
    QTest::newRow("tab and blanks") << u" a.de\t \r\nb.de"_s << u" a.de\t \r\nb.de"_s;
    // The box itself starts a new line there, so that is what the user sees.
    QTest::newRow("paragraph separator") << u"a.de\u2029b.de"_s << u"a.de\r\nb.de"_s;
    QTest::newRow("line separator") << u"a.de\u2028b.de\u2028"_s << u"a.de\r\nb.de\r\n"_s;
}

void TestForm1::domainListTakenUnchanged()
{
    QFETCH(QString, typed);
    QFETCH(QString, list);

    Window w;
    // Inserts at the cursor as a paste does, so the text passes through the box's own handling of
    // line ends and separators.
    w.control<QPlainTextEdit>("Text1")->insertPlainText(typed);
    QCOMPARE(w.form.Text1(), list);

    w.button("Command1")->click();
    const QString first = list.section(u"\r\n"_s, 0, 0);
    // Exactly one address was asked for, since the fake browser has not completed the first check
    // and the second entry waits for that.
    QCOMPARE(w.browser.navigated, QStringList{w.form.run().checkAddress().forEntry(first)});
    // The line of the check in progress has no line break yet; its result is appended behind the
    // dots later.
    QVERIFY(w.log().endsWith(u"   Prüfe Domain '"_s + first + u"'....."_s));
}

void TestForm1::resultsAreReadOnlyAndKeepTheView()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    auto* text2 = w.control<LogView>("Text2");

    QString list;
    // More names than the 100 + 50 completions below, so the run is still going at the end and no
    // closing line gets mixed into the comparisons.
    for (int i = 0; i < 200; ++i)
        list += u"name%1.de\r\n"_s.arg(i);
    w.type(list);
    w.button("Command1")->click();
    for (int i = 0; i < 100; ++i)
        w.browser.complete(u"http://check.test/avelin/free.htm"_s);
    // The box shows exactly the log, with its own line breaks, once the events are over.
    const auto shown = [&w] { return QString(w.log()).replace(u"\r\n"_s, u"\n"_s); };
    QTRY_COMPARE(text2->shownText(), shown());

    // Positions count in the log's own text, where a line break is two characters: 5 to 40 covers
    // the same 35 characters as mid(5, 35). The selected text comes back with single line feeds.
    text2->setSelection(5, 40);
    QCOMPARE(text2->selectedText(), w.log().mid(5, 35).replace(u"\r\n"_s, u"\n"_s));
    // Row 10 has to lie above the end of the scroll range; otherwise a view that jumps to the
    // newest line could not be told from one that stays where the user put it.
    QTRY_VERIFY(text2->verticalScrollBar()->maximum() > 10);
    QVERIFY(text2->verticalScrollBar()->isEnabled());
    text2->verticalScrollBar()->setValue(10);
    const QString selected = text2->selectedText();

    for (int i = 0; i < 50; ++i)
        w.browser.complete(u"http://check.test/avelin/free.htm"_s);
    QTRY_COMPARE(text2->shownText(), shown());
    QCOMPARE(text2->verticalScrollBar()->value(), 10);
    QCOMPARE(text2->selectedText(), selected);
    const QString before = w.log();
    QTest::keyClicks(text2, u"typed"_s);
    QCOMPARE(w.log(), before);

    // Selected with the keyboard and copied, as from any text box.
    text2->setFocus();
    // An empty selection at 0 puts the cursor at the start, from which the shifted keys below
    // extend.
    text2->setSelection(0, 0);
    QTest::keyClick(text2, Qt::Key_End, Qt::ShiftModifier);
    // After End has selected the first line, the first step crosses the CR LF as a single position
    // and the other two take two characters of the second line. Hence the left(2) expected on the
    // clipboard.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(text2, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(text2, Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = w.log().split(u"\r\n"_s);
    QCOMPARE(QGuiApplication::clipboard()->text(), lines[0] + u'\n' + lines[1].left(2));
    QTest::keyClick(text2, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(text2->selectedText(), shown());
}

void TestForm1::accessKeys_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("pressed"); // the access keys that click their button

    QTest::newRow("idle") << false << u"SEHIJ"_s;
    // During a run the cancel and quit keys still work, while those for start, help, import and
    // save do nothing.
    QTest::newRow("running") << true << u"AE"_s;
}

void TestForm1::accessKeys()
{
    QFETCH(bool, running);
    QFETCH(QString, pressed);

    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    if (running) {
        w.type(u"a.de"_s);
        w.button("Command1")->click();
    }
    const QList<std::pair<char, const char*>> keys{
        {'S', "Command1"}, {'A', "Command2"}, {'E', "Command3"},
        {'H', "Command4"}, {'I', "Command5"}, {'J', "Command6"}};
    // An access key pushes its button down at once and clicks it a moment later.
    QString pushed;
    for (auto [key, name] : keys) {
        QPushButton* b = w.button(name);
        // The click that follows a moment later would otherwise start a run or open a message box,
        // and so change which buttons answer to the keys still to be tried.
        disconnect(b, &QPushButton::clicked, nullptr, nullptr); // what they do is tested elsewhere
        // Turns the letter into its key code by its distance from A: 'S' is 18 further on, and
        // Key_A + 18 is Key_S. The key goes to the focused control, as from a keyboard, and not to
        // the button itself.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(Qt::Key_A + (key - 'A')), Qt::AltModifier);
        if (b->isDown())
            pushed += QLatin1Char(key);
    }
    QCOMPARE(pushed, pressed);
}

void TestForm1::quit_data()
{
    QTest::addColumn<bool>("editorUsed");
    // Given in the order of the questions: first whether to quit, then whether to delete the
    // temporary file, which is asked only if the editor was used.
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<bool>("tempFileLeft");

    QTest::newRow("No: nothing changes") << false << QList<bool>{false} << 1 << false << false;
    QTest::newRow("Yes, no temporary file") << false << QList<bool>{true} << 1 << true << false;
    QTest::newRow("Yes, delete the file") << true << QList<bool>{true, true} << 2 << true << false;
    QTest::newRow("Yes, keep the file") << true << QList<bool>{true, false} << 2 << true << true;
}

// Quits in the middle of a run, with and without a temporary file on disk, and then closes the
// window to see that nothing is asked a second time.
void TestForm1::quit()
{
    QFETCH(bool, editorUsed);
    QFETCH(QList<bool>, answers);
    QFETCH(int, questions);
    QFETCH(bool, ended);
    QFETCH(bool, tempFileLeft);

    CurrentFolder folder;
    Window w;
    // With this box ticked a run that finishes writes avelin.log, so the missing file further down
    // proves that the run was dropped and not finished.
    w.control<QCheckBox>("Check3")->setChecked(true);
    w.type(u"a.de\r\nb.de"_s);
    w.button("Command1")->click();
    if (editorUsed)
        QMetaObject::invokeMethod(w.control("Text2"), "DblClick");
    const QString logBefore = w.log();

    w.dialog.answers = answers;
    w.button("Command3")->click();
    QCOMPARE(w.dialog.shown.size(), questions);
    QCOMPARE(w.dialog.shown[0].title, u"Avelin beenden"_s);
    QCOMPARE(w.dialog.shown[0].prompt, u"Möchten Sie das Programm wirklich beenden?"_s);
    if (questions > 1) {
        QCOMPARE(w.dialog.shown[1].title, u"Temporäre Datei löschen"_s);
        QCOMPARE(w.dialog.shown[1].prompt,
                 u"Die Prüfergebnisse wurden temporär gespeichert. Soll die temporäre Datei gelöscht werden?"_s);
    }
    QCOMPARE(w.form.hasEnded(), ended);
    QCOMPARE(QFile::exists(u"avelin.temp.txt"_s), tempFileLeft);
    // Ending drops the run: no closing line, no log file, and the close asks nothing more.
    QCOMPARE(w.log(), logBefore);
    QVERIFY(!QFile::exists(u"avelin.log"_s));
    w.form.close();
    // An ended program adds no question, so the last row stays at 2. If the user said No, closing
    // would still ask about a temporary file; the only such row has none and stays at 1.
    QCOMPARE(w.dialog.shown.size(), questions + (ended ? 0 : editorUsed ? 1 : 0));
    // Answering No leaves the run marked as under way, and the close just above does not reset
    // that either.
    if (!ended)
        QCOMPARE(w.form.run().Check2(), 1);
}

// Closing the window skips the question whether to quit and asks only about the temporary file.
// The browser is stopped exactly once, and neither a closing line nor a log file appears.
void TestForm1::closeDuringRunDropsIt()
{
    CurrentFolder folder;
    Window w;
    w.control<QCheckBox>("Check3")->setChecked(true);
    w.type(u"a.de"_s);
    w.button("Command1")->click();
    QMetaObject::invokeMethod(w.control("Text2"), "DblClick");
    w.dialog.answers = {true};
    QVERIFY(w.form.close());
    QCOMPARE(w.dialog.shown.size(), 1); // only the deletion question
    QCOMPARE(w.dialog.shown[0].title, u"Temporäre Datei löschen"_s);
    QVERIFY(!QFile::exists(u"avelin.temp.txt"_s));
    QVERIFY(!QFile::exists(u"avelin.log"_s));
    QCOMPARE(w.browser.stops, 1);
    QVERIFY(!w.log().contains(u"beendet"_s));
}

void TestForm1::tempFileThatCannotBeDeleted()
{
    CurrentFolder folder;
    Window w;
    w.type(u"a.de"_s);
    w.button("Command1")->click();
    QMetaObject::invokeMethod(w.control("Text2"), "DblClick");
    // Something in its place that even root cannot delete as a file.
    QVERIFY(QFile::remove(u"avelin.temp.txt"_s));
    QVERIFY(QDir(folder.path()).mkpath(u"avelin.temp.txt/inhalt"_s));

    w.dialog.answers = {true};
    QVERIFY(w.form.close());
    // The question, then the notice that deleting failed. One scripted answer is enough, and the
    // failure does not keep the window from closing.
    QCOMPARE(w.dialog.shown.size(), 2);
    QCOMPARE(w.dialog.shown[1].title, u"Temporäre Datei löschen"_s);
    QCOMPARE(w.dialog.shown[1].prompt, u"Die Datei \u201E"_s + QDir(folder.path()).filePath(u"avelin.temp.txt"_s)
                                           + u"\u201C konnte nicht gelöscht werden."_s);
}

void TestForm1::editorView()
{
    CurrentFolder folder;
    Window w;
    QMetaObject::invokeMethod(w.control("Text2"), "DblClick");
    QVERIFY(w.launcher.started.isEmpty()); // an empty log shows nothing
    QVERIFY(!QFile::exists(u"avelin.temp.txt"_s));
    // Check5 tells whether a temporary file was written, and so whether there is one to offer for
    // deletion.
    QCOMPARE(w.form.Check5(), 0);

    w.type(u"a.de\r\nb.de"_s);
    w.button("Command1")->click();
    w.browser.complete(u"http://check.test/avelin/free.htm"_s);
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(20, 20), QPointF(20, 20),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // A scroll area receives its mouse events through the viewport, so a real double click has to
    // be sent there rather than to Text2 itself.
    QApplication::sendEvent(w.control<QAbstractScrollArea>("Text2")->viewport(), &doubleClick);
    // The file is named without its folder, so the editor finds it only if it starts in the same
    // current folder.
    QCOMPARE(w.launcher.started, QStringList{u"notepad.exe avelin.temp.txt"_s});
    QCOMPARE(w.form.Check5(), 1);
    QFile file(u"avelin.temp.txt"_s);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The log as far as it has grown, the open check line included.
    QCOMPARE(file.readAll(), (w.log() + u"\r\n"_s).toUtf8());
    // Looking at the results does not interrupt the run.
    QCOMPARE(w.form.run().Check2(), 1);
}

void TestForm1::editorViewFailures()
{
    CurrentFolder folder;
    Window w;
    // Starting with an empty list still puts text into the log. Without that the double click
    // would do nothing, as with the empty log in editorView.
    w.type(QString());
    w.button("Command1")->click();

    w.launcher.succeeds = false;
    QMetaObject::invokeMethod(w.control("Text2"), "DblClick");
    QCOMPARE(w.dialog.shown.size(), 1);
    QVERIFY(w.dialog.shown[0].prompt.contains(u"Texteditor"_s));
    // Where the results are, to open by hand.
    QVERIFY(w.dialog.shown[0].prompt.contains(u"\u201E"_s + QDir(folder.path()).filePath(u"avelin.temp.txt"_s)
                                              + u"\u201C"_s));
    QCOMPARE(w.form.Check5(), 1); // the file was written and is offered for deletion

    if (geteuid() == 0)
        QSKIP("root may write anywhere");
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner);
    QFile::remove(u"avelin.temp.txt"_s);
    // A new window is needed because Check5 of the first one is already 1.
    Window readOnly;
    readOnly.type(QString());
    readOnly.button("Command1")->click();
    QMetaObject::invokeMethod(readOnly.control("Text2"), "DblClick");
    QCOMPARE(readOnly.form.Check5(), 0);
    QVERIFY(readOnly.launcher.started.isEmpty());
    QCOMPARE(readOnly.dialog.shown.size(), 1);
    // The temporary folder can be cleared away at the end only if its owner may write in it again.
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestForm1::help()
{
    Window w;
    w.button("Command4")->click();
    // Unquoted, also with a blank in the program folder.
    QCOMPARE(w.launcher.started, QStringList{u"hh.exe /opt/avelin tools/Avelin.htm"_s});
    QVERIFY(w.dialog.shown.isEmpty());

    // Without a browser, xdg-open says so only after it has looked for one.
    emit w.launcher.failed(w.launcher.started.last());
    QCOMPARE(w.dialog.shown.size(), 1);
    QCOMPARE(w.dialog.shown[0].title, u"Hilfe"_s);
    QVERIFY(w.dialog.shown[0].prompt.contains(u"\u201E/opt/avelin tools/Avelin.htm\u201C"_s));

    w.launcher.succeeds = false;
    w.button("Command4")->click();
    QCOMPARE(w.dialog.shown.size(), 2);
    // A start that fails at once and one that fails later lead to the same message.
    QCOMPARE(w.dialog.shown[1].prompt, w.dialog.shown[0].prompt);
    QVERIFY(w.button("Command4")->isEnabled());
}

void TestForm1::logo()
{
    const QTemporaryDir programDir;
    const QString page = programDir.filePath(u"Tarvel.htm"_s);
    QVERIFY(writeFile(page, "<html></html>"));
    // The page is looked for in the program folder, so the window gets the folder in which it was
    // just written.
    Window w(nullptr, u"check.test"_s, programDir.path());
    auto* logo = w.control("Picture1");
    QCOMPARE(logo->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(logo, Qt::LeftButton);
    QCOMPARE(w.browser.navigated, QStringList{page});
    w.browser.complete(QUrl::fromLocalFile(page).toString());
    QCOMPARE(w.log(), QString()); // while idle: nothing
    QVERIFY(w.dialog.shown.isEmpty());

    // During a run the page takes the place of the check in progress.
    w.type(u"a.de\r\nb.de"_s);
    w.button("Command1")->click();
    QTest::mouseClick(logo, Qt::LeftButton);
    QCOMPARE(w.browser.navigated.last(), page);
    // The run takes the next page that completes as the answer to its open check. Tarvel.htm is
    // none of the result pages, so a.de is logged as an error and b.de follows.
    w.browser.complete(QUrl::fromLocalFile(page).toString());
    // The clock stands still, so the stamp worked out here is the same one the window wrote.
    const QString stamp = TimeStamp().text(w.clock.now());
    QVERIFY(w.log().contains(u"'a.de'....."_s + stamp + u"   FEHLER BEI DER DOMAINPRÜFUNG\r\n"_s));
    QVERIFY(w.log().endsWith(u"   Prüfe Domain 'b.de'....."_s));

    // The browser is out of sight and fails quietly: the window tells where the page belongs.
    QVERIFY(QFile::remove(page));
    QTest::mouseClick(logo, Qt::LeftButton);
    QCOMPARE(w.browser.navigated.last(), page);
    QCOMPARE(w.dialog.shown.size(), 1);
    QVERIFY(w.dialog.shown[0].prompt.contains(u"\u201E"_s + page + u"\u201C"_s));
}

void TestForm1::importByButton()
{
    CurrentFolder folder;
    // Covers the rules for fields: commas and line ends separate, blanks around a field go, quotes
    // keep a comma inside one field, and an empty line stays an empty entry. The first line thus
    // gives two entries, the third the single entry "d, e.de".
    QVERIFY(writeFile(u"liste.txt"_s, "a.de, b.de\r\n  c.de  \r\n\"d, e.de\"\r\n\r\n123\r\n"));

    Window w;
    w.button("Command5")->click();
    QCOMPARE(w.dialog.shown.size(), 1);
    QCOMPARE(w.dialog.shown[0].title, u"Domainliste importieren"_s);
    QCOMPARE(w.dialog.shown[0].prompt,
             u"Bitte wählen Sie zuerst eine Textdatei mit einer Liste der zu importierenden Domains aus!"_s);

    w.type(u"x"_s); // no final line break: the first field continues the line
    w.control<QLineEdit>("Text7")->setText(u"liste.txt"_s);
    w.button("Command5")->click();
    // A second import appends the whole list again, without looking for duplicates.
    w.button("Command5")->click();
    const QString once = u"a.de\r\nb.de\r\nc.de\r\nd, e.de\r\n\r\n123\r\n"_s;
    QCOMPARE(w.form.Text1(), u"x"_s + once + once);

    // A file that is not there leads to a message naming it, and the list stays as it was.
    w.control<QLineEdit>("Text7")->setText(u"fehlt.txt"_s);
    w.button("Command5")->click();
    QCOMPARE(w.dialog.shown.size(), 2);
    QVERIFY(w.dialog.shown[1].prompt.contains(u"fehlt.txt"_s));
    QCOMPARE(w.form.Text1(), u"x"_s + once + once);
}

void TestForm1::longImportKeepsTheWindowResponsive_data()
{
    QTest::addColumn<bool>("startMeanwhile");
    QTest::newRow("left to fill") << false;
    QTest::newRow("Start meanwhile") << true;
}

// A long list goes in a slice an event, its progress in the title, the box read-only
// meanwhile; whoever reads the list, Start above all, gets all of it, and one Undo
// takes it all back, as after one insertion.
void TestForm1::longImportKeepsTheWindowResponsive()
{
    QFETCH(bool, startMeanwhile);
    CurrentFolder folder;
    QByteArray file;
    QString imported;
    // So many entries that one slice cannot hold them; the checks right after the click rely on
    // the import being unfinished.
    for (int i = 0; i < 60'000; ++i) {
        file += "name" + QByteArray::number(i) + ".de\r\n";
        imported += u"name%1.de\r\n"_s.arg(i);
    }
    QVERIFY(writeFile(u"liste.txt"_s, file));

    Window w;
    auto* text1 = w.control<QPlainTextEdit>("Text1");
    w.type(u"x.de\r\n"_s);
    w.control<QLineEdit>("Text7")->setText(u"liste.txt"_s);
    w.button("Command5")->click();
    // No events are handled between the click and these checks, so they see the window with the
    // import just begun.
    QVERIFY(text1->isReadOnly());
    QVERIFY2(w.form.windowTitle().contains(u"Domainliste wird importiert"_s), qPrintable(w.form.windowTitle()));
    QVERIFY(text1->toPlainText().size() < imported.size());
    if (startMeanwhile) {
        w.button("Command1")->click();
        // The first entry is under way, the others wait.
        QCOMPARE(w.form.run().Text3().text(), imported);
    }
    // The box becomes writable again when the last slice is in; the wait lets the events run that
    // bring in the slices.
    QTRY_VERIFY(!text1->isReadOnly());
    QCOMPARE(w.form.windowTitle(), u"Tarvel Webhosting Avelin v1.1"_s);
    QCOMPARE(w.form.Text1(), u"x.de\r\n"_s + imported);
    // The undo ends at x.de because type() left no history of its own.
    text1->undo();
    QCOMPARE(w.form.Text1(), u"x.de\r\n"_s);
}

void TestForm1::importByDoubleClickDuringRun()
{
    CurrentFolder folder;
    QVERIFY(writeFile(u"liste.txt"_s, "neu.de\n"));

    Window w;
    w.type(u"a.de\r\n"_s);
    w.button("Command1")->click();
    // During a run the button is off, but a double click in the file list still imports.
    QVERIFY(!w.button("Command5")->isEnabled());

    auto* file1 = w.control<QAbstractItemView>("File1");
    const auto listed = [file1] {
        // Searches below the view's root index, since the model's top level is not the folder
        // shown. As long as there is no match, value(0) gives an invalid index, which the wait
        // below tests for.
        const QModelIndex first = file1->model()->index(0, 0, file1->rootIndex());
        return file1->model()->match(first, Qt::DisplayRole, u"liste.txt"_s, 1, Qt::MatchExactly).value(0);
    };
    QTRY_VERIFY(listed().isValid()); // the list fills in the background
    const QModelIndex item = listed();
    const QPoint centre = file1->visualRect(item).center();
    QTest::mouseClick(file1->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(file1->viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(w.control<QLineEdit>("Text7")->text(), QDir(folder.path()).filePath(u"liste.txt"_s));
    QCOMPARE(w.form.Text1(), u"a.de\r\nneu.de\r\n"_s);
    // The run goes on with its own copy of the list.
    w.browser.complete(u"http://check.test/avelin/free.htm"_s);
    // One domain and not two: neu.de reached the box after Start had taken the list.
    QVERIFY(w.log().endsWith(u"beendet.  1 Domain(s) wurde(n) überprüft.\r\n"_s));
}

void TestForm1::wholeRunAgainstLocalServer()
{
    CurrentFolder folder;
    QHttpServer server;
    QStringList asked;
    // Answers a check with a redirect to a page named after the result. Names beginning with
    // "frei" are free, those ending in ".xx" have a wrong suffix, and the rest are registered.
    server.route(u"/cgi-bin/avelin/avelin.cgi"_s, [&asked](const QHttpServerRequest& request) {
        const QString domain = QUrlQuery(request.url()).queryItemValue(u"domain"_s, QUrl::FullyDecoded);
        asked.append(domain);
        QHttpServerResponse response(QHttpServerResponse::StatusCode::Found);
        const QString page = domain.startsWith(u"frei"_s) ? u"free"_s
            : domain.endsWith(u".xx"_s)                    ? u"typ"_s
                                                           : u"registered"_s;
        response.setHeader("Location", "/avelin/" + page.toLatin1() + ".htm");
        return response;
    });
    // The result pages have the same empty body, so the browser must follow the redirect and the
    // run must read the result from the final address.
    server.route(u"/avelin/<arg>"_s, [](const QString&) { return u"<html></html>"_s; });
    QTcpServer socket;
    // Without a port given, the system picks a free one; the window learns it from serverPort().
    QVERIFY(socket.listen(QHostAddress::LocalHost));
    server.bind(&socket);

    CurlBrowser browser;
    Window w(&browser, u"127.0.0.1:%1"_s.arg(socket.serverPort()));
    w.control<QCheckBox>("Check3")->setChecked(true);
    QTest::keyClicks(w.control("Text1"), u"frei.*"_s);
    QTest::keyClick(w.control("Text1"), Qt::Key_Return);
    w.control<QPlainTextEdit>("Text1")->insertPlainText(u"müller & söhne.xx"_s); // no keys for ü here
    QTest::mouseClick(w.button("Command1"), Qt::LeftButton);
    QVERIFY(!w.button("Command1")->isEnabled());
    // Start is enabled again once the run is over. The wait also runs the event loop in which the
    // server answers, so a blocking wait here would never end well.
    QTRY_VERIFY_WITH_TIMEOUT(w.button("Command1")->isEnabled(), 20000);

    // "frei.*" is asked for under ten suffixes, and the second line adds one more request.
    QCOMPARE(asked.size(), 11);
    QCOMPARE(asked.first(), u"frei.de"_s);
    // The blank, the "&" and the umlauts arrive intact only if the query is percent-encoded; a
    // bare "&" would cut the name off after "müller ".
    QCOMPARE(asked.last(), u"müller & söhne.xx"_s);
    QCOMPARE(w.log().count(u"Ist noch verfügbar!\r\n"_s), 10);
    QVERIFY(w.log().contains(u"'müller & söhne.xx'.....Ungültiger Domainsuffix"_s));
    // The closing count is 10 although 11 were asked: an entry refused for its suffix does not
    // count as checked.
    QVERIFY(w.log().endsWith(u"beendet.  10 Domain(s) wurde(n) überprüft.\r\n"_s));
    QFile file(u"avelin.log"_s);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), (w.log() + u"\r\n"_s).toUtf8());
    QCOMPARE(w.control<QProgressBar>("ProgressBar1")->value(), 0);
}

void TestForm1::wholeRunThroughOurService()
{
    // The service the window starts inside itself, on an offline registry.
    CurrentFolder folder;
    QVERIFY(writeFile(u"vergeben.txt"_s, "vergeben.de\nfrei.net\nmüller.de\n"));
    RegistryConfig config;
    config.registryFile = u"vergeben.txt"_s;
    CheckServer service(config);
    // Port 0 lets the system choose a free port, so the test does not collide with a service that
    // is already running.
    const Result<void> listening = service.listen(QHostAddress::LocalHost, 0);
    QVERIFY2(listening, qPrintable(listening.reason()));

    CurlBrowser browser;
    Window w(&browser, u"127.0.0.1:%1"_s.arg(service.serverPort()));
    // One entry for each case: taken, spread over the suffixes, taken but written in capitals with
    // an umlaut, not a valid name, and an unknown suffix.
    w.type(u"vergeben.de\r\nfrei.*\r\nMÜLLER.de\r\nkein name.de\r\nname.xyz"_s);
    w.button("Command1")->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.button("Command1")->isEnabled(), 20000);

    const QString log = w.log();
    QVERIFY(log.contains(u"'vergeben.de'.....Ist schon vergeben...\r\n"_s));
    QVERIFY(log.contains(u"'frei.de'.....Ist noch verfügbar!\r\n"_s));
    // The suffixes of "frei.*" are looked up one by one, so .net is taken while .de is free.
    QVERIFY(log.contains(u"'frei.net'.....Ist schon vergeben...\r\n"_s));
    QVERIFY(log.contains(u"'MÜLLER.de'.....Ist schon vergeben...\r\n"_s));
    QVERIFY(log.contains(u"'kein name.de'.....Ungültiger Domainname.\r\n"_s));
    QVERIFY(log.contains(u"'name.xyz'.....Ungültiger Domainsuffix (nur DE/COM/NET/ORG/INFO/BIZ/WS/AG/US/AS)\r\n"_s));
    // vergeben.de, the ten names from "frei.*" and MÜLLER.de make 12; the invalid name and the
    // unknown suffix are left out of the count.
    QVERIFY(log.endsWith(u"beendet.  12 Domain(s) wurde(n) überprüft.\r\n"_s));
}

// Creates the application object that widgets need and runs the slots. The class is declared in a
// source file, so its moc output has to be included after it.
QTEST_MAIN(TestForm1)
#include "tst_form1.moc"

/*
 * Runs the CheckRun engine without windows or network and compares its log, counters, button
 * states and progress with exact texts. Each test puts a list into the view and starts the run.
 * The engine then sends one entry at a time to FakeBrowser and waits; the test calls complete()
 * with the address of the page that was reached, which yields the answer and makes the engine go
 * on to the next entry or finish. The clock moves only when a test advances it, so time stamps can
 * be computed instead of matched loosely. Cancelling, saving the log and the signals about
 * upcoming entries are tested through the same cycle.
 */
#include "run/CheckRun.h"
#include "run/TimeStamp.h"
#include "tests/mock/FakeBrowser.h"
#include "tests/mock/FixedClock.h"
#include "tests/mock/MemoryRunView.h"
#include "tests/mock/ScriptedMessageDialog.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Button = RunView::Button;

namespace {

// Both addresses lie on the server that Rig passes to CheckAddress. With another host they would
// no longer be recognised as answers.
const QString freePage = QStringLiteral("http://check.test/avelin/free.htm");
const QString registeredPage = QStringLiteral("http://check.test/avelin/registered.htm");

// One engine with in-memory controls, a browser the test completes by hand and
// a clock that stands still.
struct Rig
{
    MemoryRunView view;
    FakeBrowser browser;
    ScriptedMessageDialog dialog;
    FixedClock clock;
    // Declared last because it is built from the four members above; it is therefore also
    // destroyed before them.
    CheckRun run{view, browser, dialog, *CheckAddress::fromServerAddress(QStringLiteral("check.test")),
                 clock};

    // Gives the stamp for the clock's present time. Call it after advance() for lines written
    // later; for earlier lines the seconds have to be subtracted again.
    QString stamp() const { return TimeStamp().text(clock.now()); }
    QString log() const { return run.Text2().text(); }
    QString address(const QString& entry) const { return run.checkAddress().forEntry(entry); }
    // Calls the click handler directly, so a start works here whatever state the button is in.
    // When it returns, the first entry has been sent, or the run has already ended if the list was
    // empty.
    void start(const QString& list)
    {
        view.text1 = list;
        run.Command1_Click();
    }
    // The full resting state: both run flags are 0, only Command2 is disabled among the five
    // buttons, and progress is back at 0. Tests use it to show that a run has really ended and not
    // just stopped sending.
    bool idle() const
    {
        return run.Check1() == 0 && run.Check2() == 0 && view.enabled(Button::Command1)
            && !view.enabled(Button::Command2) && view.enabled(Button::Command4)
            && view.enabled(Button::Command5) && view.enabled(Button::Command6) && view.progress == 0;
    }
};

} // namespace

class TestCheckRun : public QObject
{
    Q_OBJECT

private slots:
    void wholeRunLogsEveryAnswer();
    void startSetsRunState();
    void emptyListEndsAtOnce();
    void entriesAreSplitExactly_data();
    void entriesAreSplitExactly();
    void emptyEntryLoadsBlankPage();
    void wildcardExpandsInOrder();
    void wildcardRules_data();
    void wildcardRules();
    void markers_data();
    void markers();
    void resultWhileIdleIsCountedButEndsNothing();
    void pageWithoutMarkerWhileIdleDoesNothing();
    void countTextHasItsBlanks();
    void firstCancelDropsQueuedNames();
    void firstCancelThenPageCompletes();
    void secondCancelStopsAtOnce();
    void secondCancelDuringBlankPageLeavesEmptyLine();
    void pageCompletingWhileCancelNoticeIsOpen();
    void upcomingEntriesFollowTheRun();
    void finishSavesBeforeButtonsReturn();
    void failedSaveTellsAndStillEnds();
};

void TestCheckRun::wholeRunLogsEveryAnswer()
{
    Rig rig;
    rig.start(QStringLiteral("example.de\r\ntest.com"));
    QCOMPARE(rig.browser.navigated, QStringList{rig.address(QStringLiteral("example.de"))});
    rig.browser.complete(freePage);
    // The line for test.com was begun before this step and its answer comes after it. The error
    // text therefore carries a stamp two seconds later than the start of its own line, while a
    // recognised answer is appended without a stamp.
    rig.clock.advance(2);
    rig.browser.complete(QStringLiteral("http://check.test/avelin/unbekannt.htm"));

    // The clock has already moved on, so the stamp of the first lines is worked out backwards.
    const QString first = TimeStamp().text(rig.clock.now().addSecs(-2));
    const QString later = rig.stamp();
    // Only the first entry counts, as an unrecognised page is logged but not counted, hence "1"
    // after two checks. The two blanks before it arise because the count text is " 1" with its own
    // leading blank.
    QCOMPARE(rig.log(),
             first + QStringLiteral("   Domainprüfung wird gestartet...\r\n")
             + first + QStringLiteral("   Prüfe Domain 'example.de'.....Ist noch verfügbar!\r\n")
             + first + QStringLiteral("   Prüfe Domain 'test.com'.....")
             + later + QStringLiteral("   FEHLER BEI DER DOMAINPRÜFUNG\r\n")
             + later + QStringLiteral("   Der Vorgang wurde erfolgreich beendet.  1 Domain(s) wurde(n) überprüft.\r\n"));
    QVERIFY(rig.idle());
    QCOMPARE(rig.browser.navigated.size(), 2);
}

void TestCheckRun::startSetsRunState()
{
    Rig rig;
    const QString list = QStringLiteral("abcdefghijklmnopqrstuvwxyz.de\r\n\r\n  Spaces.com \r\nlast.de\r\n");
    rig.start(list);
    QCOMPARE(rig.run.Check2(), 1);
    QCOMPARE(rig.run.Check1(), 0);
    // The planned length counts every character including line ends: 29 + 2 for the first entry, 2
    // for the empty line, 13 + 2 for the one with blanks and 7 + 2 for the last, 57 in all.
    QCOMPARE(rig.run.Text4(), QStringLiteral(" 57"));
    QCOMPARE(rig.run.Text6(), QStringLiteral("0"));
    QCOMPARE(rig.run.Text3().text(), list.mid(31)); // the first entry and its CR LF are taken
    QVERIFY(!rig.view.enabled(Button::Command1));
    QVERIFY(rig.view.enabled(Button::Command2));
    QVERIFY(!rig.view.enabled(Button::Command4));
    QVERIFY(!rig.view.enabled(Button::Command5));
    QVERIFY(!rig.view.enabled(Button::Command6));

    // A second start clears the log of the first run.
    rig.run.Command2_Click();
    rig.run.Command2_Click();
    rig.start(QString());
    QVERIFY(rig.log().startsWith(rig.stamp() + QStringLiteral("   Domainprüfung wird gestartet...\r\n")));
    QCOMPARE(rig.log().count(QStringLiteral("gestartet")), 1);
}

void TestCheckRun::emptyListEndsAtOnce()
{
    QTemporaryDir dir;
    Rig rig;
    rig.view.check3 = true;
    rig.view.text5 = dir.filePath(QStringLiteral("avelin.log"));
    rig.start(QString());
    // With nothing counted the text is "0" without a leading blank, so this closing line has one
    // blank before the number where others have two. Text4 does keep its blank, as the check for "
    // 0" shows.
    const QString expected = rig.stamp() + QStringLiteral("   Domainprüfung wird gestartet...\r\n")
        + rig.stamp() + QStringLiteral("   Der Vorgang wurde erfolgreich beendet. 0 Domain(s) wurde(n) überprüft.\r\n");
    QCOMPARE(rig.log(), expected);
    QCOMPARE(rig.run.Text4(), QStringLiteral(" 0"));
    QVERIFY(rig.idle());
    QVERIFY(rig.browser.navigated.isEmpty());
    QFile file(rig.view.text5);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file receives the log plus one more CR LF, which leaves an empty line between runs.
    QCOMPARE(QString::fromUtf8(file.readAll()), expected + QStringLiteral("\r\n"));
}

void TestCheckRun::entriesAreSplitExactly_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("sent");

    // Only CR LF separates entries, and nothing is trimmed or changed in case. A lone LF therefore
    // stays inside its entry and is sent along with it.
    QTest::newRow("two entries") << QStringLiteral("a.de\r\nb.de") << QStringList{u"a.de"_s, u"b.de"_s};
    QTest::newRow("trailing CR LF adds nothing") << QStringLiteral("a.de\r\n") << QStringList{u"a.de"_s};
    QTest::newRow("blanks kept") << QStringLiteral(" a.de \r\nb.de") << QStringList{u" a.de "_s, u"b.de"_s};
    QTest::newRow("lone LF is no line end") << QStringLiteral("a.de\nb.de") << QStringList{u"a.de\nb.de"_s};
    QTest::newRow("case kept") << QStringLiteral("Ab.DE") << QStringList{u"Ab.DE"_s};
}

void TestCheckRun::entriesAreSplitExactly()
{
    QFETCH(QString, list);
    QFETCH(QStringList, sent);

    Rig rig;
    rig.start(list);
    QStringList expected;
    for (const QString& entry : sent) {
        expected.append(rig.address(entry));
        // Compared before the page completes, so the list must have grown by exactly this one
        // entry: the engine never sends ahead.
        QCOMPARE(rig.browser.navigated, expected);
        // The check line stays open, without a line end, until the answer completes it.
        QVERIFY(rig.log().endsWith(QStringLiteral("   Prüfe Domain '") + entry + QStringLiteral("'.....")));
        rig.browser.complete(registeredPage);
    }
    QVERIFY(rig.idle());
    QCOMPARE(rig.browser.navigated, expected);
    QCOMPARE(rig.run.Text6(), QLatin1Char(' ') + QString::number(sent.size()));
}

void TestCheckRun::emptyEntryLoadsBlankPage()
{
    Rig rig;
    // The middle entry is empty: after a.de and its CR LF, another CR LF follows directly.
    rig.start(QStringLiteral("a.de\r\n\r\nb.de"));
    rig.browser.complete(freePage);
    const QString before = rig.log();
    QCOMPARE(rig.browser.navigated.last(), QStringLiteral("about:blank"));
    QCOMPARE(rig.log(), before); // no line for an empty entry
    rig.browser.complete(QStringLiteral("about:blank"));
    QCOMPARE(rig.log(), before + rig.stamp() + QStringLiteral("   FEHLER BEI DER DOMAINPRÜFUNG\r\n")
                 + rig.stamp() + QStringLiteral("   Prüfe Domain 'b.de'....."));
    // Still the count from a.de. The blank page is no recognised answer, so the empty entry is
    // logged as an error and not counted.
    QCOMPARE(rig.run.Text6(), QStringLiteral(" 1"));
}

void TestCheckRun::wildcardExpandsInOrder()
{
    Rig rig;
    rig.start(QStringLiteral("test.*"));
    // Differs from the length of Text3 below: the planned length still includes the 6 characters
    // typed, while the list holds just the nine names that are put back. test.de is missing there
    // because it is checked straight away.
    QCOMPARE(rig.run.Text4(), QStringLiteral(" 88")); // 6 + 9 * 4 + 46
    QCOMPARE(rig.run.Text3().text(),
             QStringLiteral("test.com\r\ntest.net\r\ntest.org\r\ntest.info\r\ntest.biz\r\n"
                            "test.ws\r\ntest.us\r\ntest.ag\r\ntest.as\r\n"));
    QCOMPARE(rig.run.Text3().length(), 87);
    // The list holds 87 characters of the planned 88, and the 1.13 this gives is expected as the
    // whole number 1.
    QCOMPARE(rig.view.progressHistory, (QList<float>{0, 1})); // 100 - 87 / 0.88 = 1.13...
    QCOMPARE(rig.log(), rig.stamp() + QStringLiteral("   Domainprüfung wird gestartet...\r\n")
                 + rig.stamp() + QStringLiteral("   Prüfe alle verfügbaren TLDs mit dem Domainnamen 'test':\r\n")
                 + rig.stamp() + QStringLiteral("   Prüfe Domain 'test.de'....."));
    QCOMPARE(rig.browser.navigated, QStringList{rig.address(QStringLiteral("test.de"))});

    QStringList sent;
    // Check2 stays 1 as long as the run is active, so the loop ends with the last name. The
    // address is noted before complete(), because that call already sends the next one.
    while (rig.run.Check2() == 1) {
        sent.append(rig.browser.navigated.last());
        rig.browser.complete(freePage);
    }
    QStringList expected;
    for (const char* suffix : {"de", "com", "net", "org", "info", "biz", "ws", "us", "ag", "as"})
        expected.append(rig.address(QStringLiteral("test.") + QLatin1String(suffix)));
    QCOMPARE(sent, expected);
    QVERIFY(rig.log().endsWith(QStringLiteral("beendet.  10 Domain(s) wurde(n) überprüft.\r\n")));
}

void TestCheckRun::wildcardRules_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("firstQueued"); // empty: nothing queued

    // The entry expands only if its first star comes after its first dot. The name is what stands
    // before that first dot, so "ab.cd.*" gives ab and the part "cd" is dropped. In "a*b.*" a star
    // precedes the dot, and the later star does not change that.
    QTest::newRow("several dots") << "ab.cd.*" << "ab.de" << "ab.com";
    QTest::newRow("star in the middle of the suffix") << "ab.c*m" << "ab.de" << "ab.com";
    QTest::newRow("leading dot: empty name part") << ".*" << ".de" << ".com";
    QTest::newRow("star without dot: as typed") << "ab*" << "ab*" << "";
    QTest::newRow("star before the dot: as typed") << "a*b.*" << "a*b.*" << "";
}

void TestCheckRun::wildcardRules()
{
    QFETCH(QString, entry);
    QFETCH(QString, checked);
    QFETCH(QString, firstQueued);

    Rig rig;
    rig.start(entry);
    QCOMPARE(rig.browser.navigated, QStringList{rig.address(checked)});
    // The first name is taken from a local variable, so the engine's own list can still be
    // examined afterwards. For an empty list takeFirst() has to give an empty string, which is
    // what the two rows without expansion expect.
    WorkList queued = rig.run.Text3();
    QCOMPARE(queued.takeFirst(), firstQueued);
    QCOMPARE(rig.run.Text3().isEmpty(), firstQueued.isEmpty());
    QCOMPARE(rig.log().contains(QStringLiteral("Prüfe alle")), !firstQueued.isEmpty());
}

void TestCheckRun::markers_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("answers"); // what completes the open check line
    QTest::addColumn<QString>("count");

    const QString error = QStringLiteral("<stamp>   FEHLER BEI DER DOMAINPRÜFUNG\r\n");
    // The count column separates two kinds of recognised answer. Free and registered names are
    // counted, while the syntax and suffix answers complete the line but leave the count at "0".
    QTest::newRow("freePage") << freePage << "Ist noch verfügbar!\r\n" << " 1";
    QTest::newRow("registeredPage") << registeredPage << "Ist schon vergeben...\r\n" << " 1";
    QTest::newRow("syntax") << "http://check.test/avelin/syntax.htm" << "Ungültiger Domainname.\r\n" << "0";
    QTest::newRow("typ") << "http://check.test/avelin/typ.htm"
                         << "Ungültiger Domainsuffix (nur DE/COM/NET/ORG/INFO/BIZ/WS/AG/US/AS)\r\n" << "0";
    // Port 80 is the default for http, so naming it still means the same server. The row with 8080
    // further down is a different one.
    QTest::newRow("the scheme's port named") << "http://check.test:80/avelin/free.htm" << "Ist noch verfügbar!\r\n"
                                             << " 1";
    QTest::newRow("page for cannot tell") << "http://check.test/avelin/unbekannt.htm" << error << "0";
    // Each an answer for a name that is registered, from a server that is not ours.
    QTest::newRow("two markers") << "http://check.test/free.htm?typ.htm" << error << "0";
    QTest::newRow("two markers, our path first") << "http://check.test/avelin/registered.htm?free.htm" << error
                                                 << "0";
    QTest::newRow("second marker as fragment") << "http://check.test/avelin/registered.htm#free.htm" << error << "0";
    QTest::newRow("our page with a query") << "http://check.test/avelin/free.htm?x=1" << error << "0";
    // Ends in "free.htm" as well, so a search for the page name inside the address would accept
    // it. The page name has to match as a whole.
    QTest::newRow("a longer page name") << "http://check.test/avelin/carefree.htm" << error << "0";
    QTest::newRow("another extension") << "http://check.test/avelin/free.html" << error << "0";
    QTest::newRow("a folder of that name") << "http://check.test/avelin/free.htm/" << error << "0";
    QTest::newRow("another folder") << "http://check.test/elsewhere/free.htm" << error << "0";
    QTest::newRow("another port") << "http://check.test:8080/avelin/free.htm" << error << "0";
    QTest::newRow("another host") << "http://127.0.0.2/avelin/free.htm" << error << "0";
    QTest::newRow("another scheme") << "https://check.test/avelin/free.htm" << error << "0";
    QTest::newRow("a user") << "http://someone@check.test/avelin/free.htm" << error << "0";
    QTest::newRow("other letter case") << "http://check.test/avelin/FREE.HTM" << error << "0";
    QTest::newRow("no marker") << "about:neterror" << error << "0";
}

void TestCheckRun::markers()
{
    QFETCH(QString, address);
    QFETCH(QString, answers);
    QFETCH(QString, count);

    Rig rig;
    rig.start(QStringLiteral("a.de\r\nb.de"));
    const QString before = rig.log();
    // Taken after the start, so only the steps caused by the one answer are counted below.
    const qsizetype progressSteps = rig.view.progressHistory.size();
    rig.browser.complete(address);

    answers.replace(QStringLiteral("<stamp>"), rig.stamp());
    QCOMPARE(rig.log(), before + answers + rig.stamp() + QStringLiteral("   Prüfe Domain 'b.de'....."));
    QCOMPARE(rig.run.Text6(), count);
    QCOMPARE(rig.browser.navigated.size(), 2); // the next entry follows exactly once
    const bool recognised = !answers.contains(QStringLiteral("FEHLER"));
    // A recognised answer moves the progress once, an error not at all. With 4 of 10 characters
    // left the value is 100 - 4 / 0.1 = 60.
    QCOMPARE(rig.view.progressHistory.size(), progressSteps + (recognised ? 1 : 0));
    if (recognised)
        QCOMPARE(rig.view.progress, 60.0f); // 4 of 10 characters left
}

void TestCheckRun::resultWhileIdleIsCountedButEndsNothing()
{
    Rig rig;
    // An empty list ends at once, so the engine is idle again but has its log and a count of "0"
    // from that run.
    rig.start(QString());
    const QString before = rig.log();
    rig.browser.complete(freePage);
    // The answer is appended without a stamp or a check line before it, and no closing line
    // follows, since no run is active.
    QCOMPARE(rig.log(), before + QStringLiteral("Ist noch verfügbar!\r\n"));
    QCOMPARE(rig.run.Text6(), QStringLiteral(" 1"));
    QCOMPARE(rig.view.progressHistory.last(), 0.0f); // set to 100, then FinishRun sets 0
    QCOMPARE(rig.view.progressHistory.at(rig.view.progressHistory.size() - 2), 100.0f);
    QVERIFY(rig.idle());
    QVERIFY(rig.browser.navigated.isEmpty());
}

void TestCheckRun::pageWithoutMarkerWhileIdleDoesNothing()
{
    Rig rig;
    rig.browser.complete(QStringLiteral("file:///opt/avelin/Tarvel.htm"));
    QCOMPARE(rig.log(), QString());
    QVERIFY(rig.view.progressHistory.isEmpty());
    // No run was started, so the text is still its initial one and has not been reset to "0".
    // During a run the same kind of page would be logged as an error.
    QCOMPARE(rig.run.Text6(), QStringLiteral("Text6"));
}

void TestCheckRun::countTextHasItsBlanks()
{
    Rig rig;
    rig.start(QStringLiteral("a.de\r\nb.de\r\nc.de\r\nd.de\r\ne.de"));
    // Free and registered answers alternate, and both raise the count. The fifth answer ends the
    // run, so its number is read from the closing line instead.
    for (int i = 1; i <= 5; ++i) {
        rig.browser.complete(i % 2 ? freePage : registeredPage);
        if (i < 5)
            QCOMPARE(rig.run.Text6(), QLatin1Char(' ') + QString::number(i));
    }
    QVERIFY(rig.log().endsWith(QStringLiteral("   Der Vorgang wurde erfolgreich beendet.  5 Domain(s) wurde(n) überprüft.\r\n")));
}

void TestCheckRun::firstCancelDropsQueuedNames()
{
    Rig rig;
    rig.start(QStringLiteral("test.*\r\nnext.de"));
    rig.run.Command2_Click();
    QCOMPARE(rig.run.Check1(), 1);
    QVERIFY(rig.run.Text3().isEmpty());
    // The text typed has 15 characters and the expansion of "test.*" adds 82, the same amount as
    // in wildcardExpandsInOrder (88 - 6). Emptying the work list does not reduce this figure.
    QCOMPARE(rig.run.Text4(), QStringLiteral(" 97")); // planned length stays
    QCOMPARE(rig.dialog.shown.size(), 1);
    QCOMPARE(rig.dialog.shown[0].title, QStringLiteral("Avelin abbrechen"));
    QCOMPARE(rig.dialog.shown[0].prompt,
             QStringLiteral("Der Vorgang wird nach Beenden der aktuellen Prüfung abgebrochen.\r\n\r\n"
                            "Falls Sie den Vorgang sofort abbrechen möchten,\r\n"
                            "klicken Sie bitte nochmals auf 'Abbrechen'."));
    QVERIFY(!rig.dialog.shown[0].question);
    QCOMPARE(rig.browser.stops, 0); // the check in progress goes on
    QVERIFY(rig.run.Check2() == 1);

    rig.browser.complete(freePage);
    // Neither the names from the wildcard nor next.de, which was still waiting behind them, may be
    // sent.
    QCOMPARE(rig.browser.navigated.size(), 1); // no queued name was ever sent
    QVERIFY(rig.idle());
}

void TestCheckRun::firstCancelThenPageCompletes()
{
    Rig rig;
    rig.start(QStringLiteral("a.de\r\nb.de"));
    rig.run.Command2_Click();
    rig.clock.advance(3);
    rig.browser.complete(registeredPage);
    QVERIFY(rig.log().endsWith(
        QStringLiteral("   Prüfe Domain 'a.de'.....Ist schon vergeben...\r\n") + rig.stamp()
        + QStringLiteral("   Der Vorgang wurde durch den Benutzer abgebrochen\r\n")));
    // The first cancel emptied the work list, so the answer brings the progress to 100 before the
    // end of the run sets it to 0.
    QCOMPARE(rig.view.progressHistory.mid(rig.view.progressHistory.size() - 2), (QList<float>{100, 0}));
    QVERIFY(rig.idle());
}

void TestCheckRun::secondCancelStopsAtOnce()
{
    Rig rig;
    rig.start(QStringLiteral("a.de\r\nb.de"));
    rig.run.Command2_Click();
    rig.clock.advance(1);
    rig.run.Command2_Click();
    QCOMPARE(rig.browser.stops, 1);
    // The check line was still open, so a line end is written before the closing line; otherwise
    // both would run together.
    QVERIFY(rig.log().endsWith(QStringLiteral("   Prüfe Domain 'a.de'.....\r\n") + rig.stamp()
                               + QStringLiteral("   Der Vorgang wurde durch den Benutzer abgebrochen\r\n")));
    QVERIFY(!rig.log().contains(QStringLiteral("erfolgreich")));
    QVERIFY(rig.idle());
    QCOMPARE(rig.dialog.shown.size(), 1); // only the first click shows the notice
}

void TestCheckRun::secondCancelDuringBlankPageLeavesEmptyLine()
{
    Rig rig;
    rig.start(QStringLiteral("\r\na.de"));
    QCOMPARE(rig.browser.navigated, QStringList{QStringLiteral("about:blank")});
    rig.run.Command2_Click();
    rig.run.Command2_Click();
    // An empty entry opens no check line, yet the second cancel writes its line end all the same.
    // That gives the empty line between the start and the closing line.
    QVERIFY(rig.log().endsWith(QStringLiteral("gestartet...\r\n\r\n") + rig.stamp()
                               + QStringLiteral("   Der Vorgang wurde durch den Benutzer abgebrochen\r\n")));
}

void TestCheckRun::pageCompletingWhileCancelNoticeIsOpen()
{
    Rig rig;
    rig.start(QStringLiteral("a.de\r\nb.de"));
    // The page completes inside Command2_Click, while the message is still open. The cancel must
    // already be in force by then, or the answer would send b.de. Once the message closes, the
    // handler must not disturb the run that has ended in the meantime.
    rig.dialog.onShow = [&rig] { rig.browser.complete(freePage); };
    rig.run.Command2_Click();
    QVERIFY(rig.idle());
    QVERIFY(rig.log().endsWith(QStringLiteral("   Der Vorgang wurde durch den Benutzer abgebrochen\r\n")));
    QCOMPARE(rig.browser.navigated.size(), 1);
}

// What a service that asks ahead is told: the entries still to come, and when none
// will come any more.
void TestCheckRun::upcomingEntriesFollowTheRun()
{
    Rig rig;
    QSignalSpy changed(&rig.run, &CheckRun::upcomingChanged);
    QSignalSpy dropped(&rig.run, &CheckRun::upcomingDropped);
    rig.start(u"a.de\r\nb.*\r\n\r\nc.de"_s);
    QCOMPARE(changed.size(), 1);
    // Entries are reported as typed: the wildcard is not yet expanded and the empty line appears
    // as an empty string. a.de is missing because its check is already in progress. The argument
    // is an upper limit, as the next line shows.
    QCOMPARE(rig.run.upcomingEntries(10), (QStringList{u"b.*"_s, QString(), u"c.de"_s}));
    QCOMPARE(rig.run.upcomingEntries(1), QStringList{u"b.*"_s});

    rig.browser.complete(freePage); // b.* is taken and its nine names put back
    QCOMPARE(changed.size(), 2);
    QCOMPARE(rig.run.upcomingEntries(2), (QStringList{u"b.com"_s, u"b.net"_s}));
    // Nine names from b.*, the empty entry and c.de make 11; b.de is being checked and no longer
    // counts as upcoming.
    QCOMPARE(rig.run.upcomingEntries(20).size(), 11);
    QCOMPARE(dropped.size(), 0);

    rig.run.Command2_Click();
    QCOMPARE(dropped.size(), 1);
    QVERIFY(rig.run.upcomingEntries(10).isEmpty());

    // The second cancel ends the run with names left in the work list: none of them
    // is to come.
    rig.start(u"d.de\r\ne.de"_s);
    rig.run.Command2_Click();
    rig.run.Command2_Click();
    // The spy keeps counting from the first cancel, so the restart and the two clicks add 2 to the
    // 1 seen before.
    QCOMPARE(dropped.size(), 3);
    QVERIFY(rig.run.upcomingEntries(10).isEmpty());
}

void TestCheckRun::finishSavesBeforeButtonsReturn()
{
    QTemporaryDir dir;
    Rig rig;
    rig.view.check3 = true;
    rig.view.text5 = dir.filePath(QStringLiteral("runs.log"));
    rig.start(QStringLiteral("a.de"));
    rig.browser.complete(freePage);
    // The file holds the closing line, written while the run was still active.
    QFile file(rig.view.text5);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The log was saved complete with its closing line, followed by the extra CR LF that separates
    // runs.
    QCOMPARE(QString::fromUtf8(file.readAll()), rig.log() + QStringLiteral("\r\n"));
    file.close();

    // A run ended by the second cancel stage is saved too, and appended.
    const QString firstLog = rig.log();
    rig.start(QStringLiteral("b.de"));
    rig.run.Command2_Click();
    rig.run.Command2_Click();
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Starting again clears the log in the window, so the first run's text can only come from the
    // file. It must stand before the second, with one separator after each.
    QCOMPARE(QString::fromUtf8(file.readAll()),
             firstLog + QStringLiteral("\r\n") + rig.log() + QStringLiteral("\r\n"));
}

void TestCheckRun::failedSaveTellsAndStillEnds()
{
    QTemporaryDir dir;
    Rig rig;
    rig.view.check3 = true;
    // The folder "missing" is never created, so the file cannot be opened for writing.
    rig.view.text5 = dir.filePath(QStringLiteral("missing/avelin.log"));
    rig.start(QStringLiteral("a.de"));
    rig.browser.complete(freePage);
    // The message about the failed save must not keep the run from reaching its resting state.
    QVERIFY(rig.idle());
    QCOMPARE(rig.dialog.shown.size(), 1);
    QCOMPARE(rig.dialog.shown[0].title, QStringLiteral("Logdatei speichern"));
    QVERIFY(rig.dialog.shown[0].prompt.contains(rig.view.text5));
    QVERIFY(rig.log().endsWith(QStringLiteral("überprüft.\r\n"))); // the log stays in the window
}

// Creates only a QCoreApplication; that is enough because the controls here are held in memory and
// no widget is built.
QTEST_GUILESS_MAIN(TestCheckRun)
#include "tst_checkrun.moc"

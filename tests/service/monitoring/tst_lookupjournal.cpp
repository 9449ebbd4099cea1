/*
 * Checks how failed and answered lookups become log lines. Failures are limited to one line per
 * host and interval, with a count of those held back, which is tried through note() and a clock
 * set by hand. The other two tests install a message handler that collects what reaches Qt's
 * logging in a shared list. They also switch output on through a static function, so what they do
 * outlasts the single journal, and the order of the slots matters.
 */
#include "service/monitoring/LookupJournal.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// One failed lookup: when (ms), at which host.
struct Failure
{
    qint64 at;
    QString host;
};

// Global because a Qt message handler is a plain function and cannot capture anything. It gathers
// lines across tests until it is cleared.
QStringList logged;

void keep(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The type goes in as its number, so a line at the wrong level fails the comparison. The
    // message is filled in last, so a percent sign in it is not taken for a placeholder.
    logged.append(u"%1 %2 %3"_s.arg(QString::fromLatin1(context.category)).arg(int(type)).arg(message));
}

} // namespace

Q_DECLARE_METATYPE(QList<Failure>)

class TestLookupJournal : public QObject
{
    Q_OBJECT

private slots:
    void linesPerHost_data();
    void linesPerHost();
    // Slots run in the order declared. This one expects silence before showOnStderr is called, so
    // it must stay ahead of the next, which calls it too.
    void linesGoUnderTheCategoryOnceShown();
    void answersOnlyWhenVerbose();
};

// With a 30 s interval; each failure's reason is "HOST: fehlgeschlagen um AT".
void TestLookupJournal::linesPerHost_data()
{
    QTest::addColumn<QList<Failure>>("failures");
    QTest::addColumn<QStringList>("lines");

    const QString a = u"rdap.a.example:443"_s;
    const QString b = u"whois.b.example:43"_s;
    QTest::newRow("one") << QList<Failure>{{0, a}} << QStringList{a + u": fehlgeschlagen um 0"_s};
    // The failures at 1 and 29999 are held back; 30000 is exactly one interval after the first
    // line, which is enough, and reports 2. The interval then starts anew, so 30001 waits and
    // 60000 reports 1.
    QTest::newRow("a dead host, once an interval, with those left out")
        << QList<Failure>{{0, a}, {1, a}, {29999, a}, {30000, a}, {30001, a}, {60000, a}}
        << QStringList{a + u": fehlgeschlagen um 0"_s,
                       a + u": fehlgeschlagen um 30000 (und 2 weitere seit der letzten Meldung)"_s,
                       a + u": fehlgeschlagen um 60000 (und 1 weitere seit der letzten Meldung)"_s};
    // With a count of zero the addition in parentheses is left out altogether.
    QTest::newRow("after a quiet while, nothing left out")
        << QList<Failure>{{0, a}, {90000, a}}
        << QStringList{a + u": fehlgeschlagen um 0"_s, a + u": fehlgeschlagen um 90000"_s};
    // A dead registry must not hide another's failures.
    QTest::newRow("each host on its own")
        << QList<Failure>{{0, a}, {1, b}, {2, a}, {3, b}}
        << QStringList{a + u": fehlgeschlagen um 0"_s, b + u": fehlgeschlagen um 1"_s};
}

void TestLookupJournal::linesPerHost()
{
    QFETCH(QList<Failure>, failures);
    QFETCH(QStringList, lines);
    qint64 now = 0;
    // The journal reads the time through this reference, so setting now before each note()
    // replaces any waiting.
    LookupJournal journal(30s, [&now] { return now; });
    QStringList written;
    for (const Failure& failure : failures) {
        now = failure.at;
        // An empty optional means the failure was held back and only counted.
        if (const std::optional<QString> line
            = journal.note(failure.host, failure.host + u": fehlgeschlagen um %1"_s.arg(failure.at)))
            written.append(*line);
    }
    QCOMPARE(written, lines);
}

// Where the service and the window write them; avelin-check and the tests never switch it on.
void TestLookupJournal::linesGoUnderTheCategoryOnceShown()
{
    LookupJournal journal;
    const QtMessageHandler before = qInstallMessageHandler(keep);
    // A different host is used after the switch, so the interval cannot be what decides which line
    // appears.
    journal.record(u"a:443"_s, u"a:443: HTTP 500"_s);
    LookupJournal::showOnStderr();
    journal.record(u"b:443"_s, u"b:443: HTTP 500"_s);
    // The old handler returns before the comparison, because a failing QCOMPARE leaves the
    // function at once and would leave keep installed.
    qInstallMessageHandler(before);
    QCOMPARE(logged, QStringList{u"avelin.lookup %1 b:443: HTTP 500"_s.arg(int(QtInfoMsg))});
}

// --verbose: every answered lookup as well, each one, as the server said it.
void TestLookupJournal::answersOnlyWhenVerbose()
{
    LookupJournal journal;
    // Drops the line left by the previous test.
    logged.clear();
    const QtMessageHandler before = qInstallMessageHandler(keep);
    LookupJournal::showOnStderr();
    journal.recordAnswer(u"a:443"_s, u"eins.de"_s, Answer::Free, 5ms);
    LookupJournal::showOnStderr(true);
    // Two answers from one host in a row are both expected: the interval holds back failures, not
    // answers. The one for eins.de came before the verbose switch and is not made up for later.
    journal.recordAnswer(u"a:443"_s, u"zwei.de"_s, Answer::Free, 12ms);
    journal.recordAnswer(u"a:443"_s, u"drei.de"_s, Answer::Registered, 7ms);
    journal.record(u"b:443"_s, u"b:443: HTTP 500"_s);
    qInstallMessageHandler(before);
    // Answers go out at debug level and failures stay at info level, even when verbose.
    QCOMPARE(logged, (QStringList{u"avelin.lookup %1 a:443: zwei.de nicht gefunden (12 ms)"_s.arg(int(QtDebugMsg)),
                                  u"avelin.lookup %1 a:443: drei.de gefunden (7 ms)"_s.arg(int(QtDebugMsg)),
                                  u"avelin.lookup %1 b:443: HTTP 500"_s.arg(int(QtInfoMsg))}));
}

QTEST_APPLESS_MAIN(TestLookupJournal)
#include "tst_lookupjournal.moc"

/*
 * Tests how CheckQueue hands names to a checker and passes the answers on to a sink in input
 * order. A scripted checker keeps each callback until the test releases it, so a test picks the
 * order in which answers arrive, then compares what was asked with what was written. Checker
 * settings are made before start(), because names are asked during that call.
 */
#include "cli/CheckQueue.h"
#include "cli/Checker.h"
#include "cli/NameInput.h"
#include "cli/ResultFormat.h"
#include "cli/ResultSink.h"
#include "contract/AnswerJson.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Answers only when the test says so, or at once when told to.
struct ScriptedChecker : Checker
{
    // The total allowed in flight, not the slots left: it does not drop as entries wait, so the
    // queue has to count its own open checks.
    int capacity() const override { return limit; }
    void check(const QString& entry, const DomainName&, Done done) override
    {
        asked.append(entry);
        if (instant)
            done(Answer::Free, AnswerSource::File, QString(), {});
        else
            waiting.insert(entry, std::move(done));
    }
    void answer(const QString& entry, Answer answer = Answer::Free)
    {
        QVERIFY2(waiting.contains(entry), qPrintable(entry));
        // take() removes the entry before the callback runs, because the callback can make the
        // queue call check() again, which inserts into this same hash.
        waiting.take(entry)(answer, AnswerSource::Rdap, QString(), {});
    }

    int limit = std::numeric_limits<int>::max();
    bool instant = false;
    QStringList asked;
    QHash<QString, Done> waiting;
};

struct RecordingSink : ResultSink
{
    void expect(const QString&) override {}
    void write(const AnswerRecord& result) override
    {
        written.append(result.name + u'=' + AnswerJson::word(result.answer));
    }
    void flush() override {}

    QStringList written;
};

struct Rig
{
    explicit Rig(const QStringList& names, CheckQueue::Limits limits = {})
        : input(std::move(*NameInput::open(names))), queue(*input, checker, sink, limits)
    {
    }

    // Declaration order matters: checker, sink and input must exist before the queue that is built
    // on them, and the spy needs a finished queue to connect to. Destruction runs in reverse.
    ScriptedChecker checker;
    RecordingSink sink;
    std::unique_ptr<NameInput> input;
    CheckQueue queue;
    QSignalSpy finished{&queue, &CheckQueue::finished};
};

QStringList names(int count)
{
    static const QStringList suffixes{u"de"_s, u"com"_s, u"net"_s, u"org"_s};
    QStringList list;
    // Suffixes rotate, so names(5) gives n0.de, n1.com, n2.net, n3.org, n4.de.
    for (int i = 0; i < count; ++i)
        list.append(u"n%1.%2"_s.arg(i).arg(suffixes[i % suffixes.size()]));
    return list;
}

} // namespace

class TestCheckQueue : public QObject
{
    Q_OBJECT

private slots:
    void resultsKeepInputOrder();
    void oneRegistryWaitsOthersGoOn();
    void checkerCapacityTakesEarliestFirst();
    void lookAheadIsBounded();
    void stopWritesWhatIsKnown();
    void instantAnswersDoNotNest();
};

void TestCheckQueue::resultsKeepInputOrder()
{
    Rig rig({u"a.de"_s, u"b.com"_s, u"c.net"_s});
    rig.queue.start();
    QCOMPARE(rig.checker.asked, (QStringList{u"a.de"_s, u"b.com"_s, u"c.net"_s}));
    rig.checker.answer(u"c.net"_s, Answer::Registered);
    rig.checker.answer(u"b.com"_s, Answer::Unknown);
    // Two answers are in, but a.de is still open and holds back everything behind it.
    QCOMPARE(rig.sink.written, QStringList());
    rig.checker.answer(u"a.de"_s);
    QCOMPARE(rig.sink.written, (QStringList{u"a.de=free"_s, u"b.com=unknown"_s, u"c.net=registered"_s}));
    // wait() counts only signals that arrive while it runs, so finished must come from the event
    // loop, not from inside the last answer.
    QVERIFY(rig.finished.wait());
    QCOMPARE(rig.queue.unknownCount(), 1);
}

void TestCheckQueue::oneRegistryWaitsOthersGoOn()
{
    // At most two checks per suffix: c.de is passed over while d.com goes ahead. An entry without
    // a dot is still asked.
    Rig rig({u"a.de"_s, u"b.de"_s, u"c.de"_s, u"d.com"_s, u"kein_name"_s}, {100, 2});
    rig.queue.start();
    QCOMPARE(rig.checker.asked, (QStringList{u"a.de"_s, u"b.de"_s, u"d.com"_s, u"kein_name"_s}));
    rig.checker.answer(u"b.de"_s);
    QCOMPARE(rig.checker.asked.last(), u"c.de"_s);
    QCOMPARE(rig.sink.written, QStringList());
}

void TestCheckQueue::checkerCapacityTakesEarliestFirst()
{
    Rig rig({u"a.de"_s, u"b.com"_s, u"c.de"_s, u"d.net"_s});
    rig.checker.limit = 2;
    rig.queue.start();
    QCOMPARE(rig.checker.asked, (QStringList{u"a.de"_s, u"b.com"_s}));
    rig.checker.answer(u"b.com"_s);
    QCOMPARE(rig.checker.asked.last(), u"c.de"_s);
    rig.checker.answer(u"a.de"_s);
    QCOMPARE(rig.checker.asked.last(), u"d.net"_s);
    QCOMPARE(rig.sink.written, (QStringList{u"a.de=free"_s, u"b.com=free"_s}));
}

void TestCheckQueue::lookAheadIsBounded()
{
    Rig rig(names(12), {4, 100});
    rig.queue.start();
    QCOMPARE(rig.checker.asked, names(4));
    // n0.de is still unwritten, so the window of four stays at n0 to n3. Once it is answered, two
    // results are written and the window moves to n2 to n5.
    rig.checker.answer(u"n1.com"_s);
    QCOMPARE(rig.checker.asked.size(), 4);
    rig.checker.answer(u"n0.de"_s);
    QCOMPARE(rig.sink.written, (QStringList{u"n0.de=free"_s, u"n1.com=free"_s}));
    QCOMPARE(rig.checker.asked, names(6));
}

void TestCheckQueue::stopWritesWhatIsKnown()
{
    Rig rig({u"a.de"_s, u"b.com"_s, u"c.net"_s, u"d.org"_s});
    rig.queue.start();
    rig.checker.answer(u"b.com"_s);
    rig.checker.answer(u"d.org"_s, Answer::Registered);
    rig.queue.stop();
    // After stop() the gaps left by a.de and c.net no longer hold back later results.
    QCOMPARE(rig.sink.written, (QStringList{u"b.com=free"_s, u"d.org=registered"_s}));
    QCOMPARE(rig.queue.unansweredCount(), 2);
    QVERIFY(rig.finished.wait());
    // An answer that comes late is no longer wanted.
    rig.checker.answer(u"a.de"_s);
    QCOMPARE(rig.sink.written.size(), 2);
}

// An offline registry answers before check returns, a million names in a row.
void TestCheckQueue::instantAnswersDoNotNest()
{
    Rig rig(names(200'000));
    rig.checker.instant = true;
    rig.queue.start();
    QVERIFY(rig.finished.wait());
    QCOMPARE(rig.sink.written.size(), 200'000);
    // 199999 % 4 is 3, hence the org suffix.
    QCOMPARE(rig.sink.written.last(), u"n199999.org=free"_s);
}

QTEST_GUILESS_MAIN(TestCheckQueue)
#include "tst_checkqueue.moc"

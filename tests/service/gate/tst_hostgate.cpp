/*
 * Checks in which order a host's waiting lookups are sent, and what becomes of them when the host
 * asks to be left alone, without any network. A test submits lookups by name through a fixture
 * whose budget lets one run at a time. Each lookup that is started writes its name into a shared
 * list, and answering it frees the slot for the next. That list is what the order tests compare.
 * The back-off tests emit the running lookup's own signals instead, then look at the budget's
 * pause and at the lookups still waiting.
 */
#include "core/DeadlineQueue.h"
#include "service/gate/HostGate.h"
#include "service/gate/LocalStartBudget.h"
#include "service/lookup/Lookup.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// A lookup that notes when it is sent and ends only when told to.
class HeldLookup : public Lookup
{
public:
    HeldLookup(const QString& name, DeadlineQueue& deadlines, QStringList& sent)
        : Lookup(name, deadlines, 1h), m_sent(sent)
    {
    }
    void answer() { finish(Answer::Registered); }

protected:
    void send() override { m_sent.append(name()); }
    void stop() override {}

private:
    QStringList& m_sent;
};

// One lookup at a time at the host, and starts enough for every test.
struct Gate
{
    Gate()
    {
        limits.lookupsInFlightPerHost = 1;
        limits.startsPerWindow = 1000;
        auto local = std::make_unique<LocalStartBudget>(limits, HostLimit::ceilingOf(limits));
        // Taken before the move, which leaves `local` null. The gate owns the budget from then on,
        // so this pointer is good only as long as the gate lives.
        budget = local.get();
        gate = std::make_unique<HostGate>(limits, std::move(local));
    }

    // "a1" is client 127.0.0.1's lookup of a1, "b2" client 127.0.0.2's.
    HeldLookup* submit(const QString& name, LookupPriority priority = LookupPriority::Check)
    {
        // The fixture's vector owns the lookup; the gate is handed a plain pointer.
        auto* lookup = new HeldLookup(name, deadlines, sent);
        lookups.emplace_back(lookup);
        gate->submit(lookup, client(name), priority);
        return lookup;
    }
    static QHostAddress client(const QString& name)
    {
        // Only the letter counts, so a1 and a2 share a client: "c1" gives 'c' - 'a' + 1 = 3, hence
        // 127.0.0.3.
        return QHostAddress(u"127.0.0.%1"_s.arg(name.front().unicode() - u'a' + 1));
    }
    // Ends each lookup as it is sent, until none is left.
    void answerAll()
    {
        // Answering a lookup makes the gate send the next, which appends to `sent` inside this
        // loop. So the size is read anew each round, and an index is used where an iterator could
        // dangle.
        for (qsizetype answered = 0; answered < sent.size(); ++answered) {
            for (const auto& lookup : lookups) {
                if (lookup->name() == sent[answered])
                    lookup->answer();
            }
        }
    }

    ServicePolicy limits;
    DeadlineQueue deadlines;
    // Declared before the lookups, which hold a reference to it: members are destroyed in reverse
    // order, so the list outlives them.
    QStringList sent;
    LocalStartBudget* budget = nullptr;
    std::unique_ptr<HostGate> gate;
    std::vector<std::unique_ptr<HeldLookup>> lookups;
};

} // namespace

class TestHostGate : public QObject
{
    Q_OBJECT

private slots:
    void clientsTakeTurns_data();
    void clientsTakeTurns();
    void promotedLookupTakesItsClientsTurn();
    void throttledHostEndsTheWaiting();
    void endlessRetryAfterIsCapped();
    void dailyLimitPausesForTheServersDay();
};

void TestHostGate::clientsTakeTurns_data()
{
    QTest::addColumn<QStringList>("submitted");
    QTest::addColumn<QStringList>("sent");

    QTest::newRow("one client, in order") << QStringList{u"a1"_s, u"a2"_s, u"a3"_s}
                                          << QStringList{u"a1"_s, u"a2"_s, u"a3"_s};
    QTest::newRow("a late client waits for no more than the one running")
        << QStringList{u"a1"_s, u"a2"_s, u"a3"_s, u"a4"_s, u"b1"_s}
        << QStringList{u"a1"_s, u"b1"_s, u"a2"_s, u"a3"_s, u"a4"_s};
    QTest::newRow("three clients, round by round")
        << QStringList{u"a1"_s, u"a2"_s, u"b1"_s, u"b2"_s, u"c1"_s}
        << QStringList{u"a1"_s, u"b1"_s, u"c1"_s, u"a2"_s, u"b2"_s};
    // Both look-aheads were submitted before b1, yet b1 overtakes them because it is a check.
    QTest::newRow("look-ahead after every check")
        << QStringList{u"a1"_s, u"x1!"_s, u"x2!"_s, u"b1"_s}
        << QStringList{u"a1"_s, u"b1"_s, u"x1!"_s, u"x2!"_s};
}

// "!" marks a look-ahead lookup. The first is sent at once, the others wait for it.
void TestHostGate::clientsTakeTurns()
{
    QFETCH(QStringList, submitted);
    QFETCH(QStringList, sent);
    Gate gate;
    for (const QString& name : submitted)
        gate.submit(name, name.endsWith(u'!') ? LookupPriority::LookAhead : LookupPriority::Check);
    gate.answerAll();
    QCOMPARE(gate.sent, sent);
}

void TestHostGate::promotedLookupTakesItsClientsTurn()
{
    Gate gate;
    gate.submit(u"a1"_s);
    HeldLookup* const ahead = gate.submit(u"b1"_s, LookupPriority::LookAhead);
    gate.submit(u"c1"_s, LookupPriority::LookAhead);
    gate.submit(u"a2"_s);
    // The first call moves b1 from look-ahead to check; the second finds nothing left to promote
    // and returns false. b1 then goes before a2, since client a has just had its turn, and c1,
    // still a look-ahead, goes last.
    QVERIFY(gate.gate->promote(ahead, Gate::client(u"b1"_s)));
    QVERIFY(!gate.gate->promote(ahead, Gate::client(u"b1"_s)));
    gate.answerAll();
    QCOMPARE(gate.sent, (QStringList{u"a1"_s, u"b1"_s, u"a2"_s, u"c1"_s}));
}

void TestHostGate::throttledHostEndsTheWaiting()
{
    Gate gate;
    HeldLookup* const running = gate.submit(u"a1"_s);
    HeldLookup* const waiting = gate.submit(u"b1"_s);
    QSignalSpy backedOff(gate.gate.get(), &HostGate::backedOff);
    QSignalSpy ended(waiting, &Lookup::finished);
    // The test plays the server's part here. The signal does not end the running lookup, which is
    // answered further down.
    emit running->throttled(std::chrono::seconds(30));
    QCOMPARE(backedOff.size(), 1);
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.first().first().value<Answer>(), Answer::Unknown);
    QVERIFY(!waiting->isStarted());
    QVERIFY(gate.budget->pauseLeft() > 29s);
    // Nothing more is sent while the host is left alone.
    gate.submit(u"c1"_s);
    // This frees the only slot, so the pause alone keeps c1 from being sent.
    running->answer();
    QCOMPARE(gate.sent, QStringList{u"a1"_s});
}

// A Retry-After of many years must not overflow into no pause at all.
void TestHostGate::endlessRetryAfterIsCapped()
{
    Gate gate;
    HeldLookup* const running = gate.submit(u"a1"_s);
    emit running->throttled(std::chrono::seconds::max());
    // The minute of slack allows for the time that passes between the signal and this line.
    QVERIFY(gate.budget->pauseLeft() > gate.limits.longestBackOff - 1min);
    QVERIFY(gate.budget->pauseLeft() <= gate.limits.longestBackOff);
}

// The lookup knows when the server's day ends; the gate keeps to it, and tells why.
void TestHostGate::dailyLimitPausesForTheServersDay()
{
    Gate gate;
    HeldLookup* const running = gate.submit(u"a1"_s);
    HeldLookup* const waiting = gate.submit(u"b1"_s);
    QSignalSpy ended(waiting, &Lookup::finished);
    emit running->overDailyLimit(5h);
    QVERIFY(gate.budget->pauseLeft() > 5h - 1min);
    QVERIFY(gate.budget->pauseLeft() <= 5h);
    QCOMPARE(ended.size(), 1);
    QVERIFY2(waiting->failure().contains(u"nimmt heute keine Abfragen mehr an"_s), qPrintable(waiting->failure()));
}

QTEST_GUILESS_MAIN(TestHostGate)
#include "tst_hostgate.moc"

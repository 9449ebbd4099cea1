#include "service/gate/LocalStartBudget.h"
#include "service/gate/StartPermit.h"

#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using Verdict = StartDecision::Verdict;

namespace {

// A budget whose window, and its margin, outlast any test: a start never leaves it by
// itself. The host at its limits from the start.
ServicePolicy limits(int inFlight, int startsPerWindow)
{
    ServicePolicy limits;
    limits.lookupsInFlightPerHost = inFlight;
    limits.startsPerWindow = startsPerWindow;
    limits.startWindow = 1h;
    limits.arrivalMargin = 1min;
    limits.answersForAnotherLookup = 0;
    return limits;
}

// A budget with the limits as its host's ceiling.
struct Budget : LocalStartBudget
{
    explicit Budget(const ServicePolicy& limits) : LocalStartBudget(limits, HostLimit::ceilingOf(limits)) {}
};

} // namespace

// A permit that gives its slot back twice lets one lookup too many at the host, one
// that never gives it back stops the host: each is given back exactly once.
class TestStartBudget : public QObject
{
    Q_OBJECT

private slots:
    void permitGivesBackOnce();
    void movedPermitGivesBackOnce();
    void assignedPermitGivesBackTheOldOne();
    void bothGivesBackEach();
    void countedPermitOutlivesItsCount();
    void startsWhileLookupsAreFewer();
    void waitsForTheWindow();
    void recordedStartsCount();
    void longerPauseStands();
};

void TestStartBudget::permitGivesBackOnce()
{
    int released = 0;
    {
        StartPermit permit([&released] { ++released; });
        permit.release();
        permit.release();
    }
    QCOMPARE(released, 1);
}

void TestStartBudget::movedPermitGivesBackOnce()
{
    int released = 0;
    {
        StartPermit first([&released] { ++released; });
        StartPermit second(std::move(first));
        QCOMPARE(released, 0);
    }
    QCOMPARE(released, 1);
}

void TestStartBudget::assignedPermitGivesBackTheOldOne()
{
    int oldReleased = 0;
    int newReleased = 0;
    StartPermit held([&oldReleased] { ++oldReleased; });
    held = StartPermit([&newReleased] { ++newReleased; });
    QCOMPARE(oldReleased, 1);
    QCOMPARE(newReleased, 0);
    held.release();
    QCOMPARE(newReleased, 1);
}

void TestStartBudget::bothGivesBackEach()
{
    int first = 0;
    int second = 0;
    {
        StartPermit both = StartPermit::both(StartPermit([&first] { ++first; }), StartPermit([&second] { ++second; }));
        both.release();
        QCOMPARE(first, 1);
        QCOMPARE(second, 1);
    }
    QCOMPARE(first, 1);
    QCOMPARE(second, 1);
}

void TestStartBudget::countedPermitOutlivesItsCount()
{
    auto running = std::make_shared<int>(0);
    StartPermit permit = StartPermit::counted(running);
    QCOMPARE(*running, 1);
    running.reset();
    permit.release(); // the count is gone: nothing to give back to, and no crash
}

void TestStartBudget::startsWhileLookupsAreFewer()
{
    Budget budget(limits(2, 10));
    StartDecision first = budget.decide();
    StartDecision second = budget.decide();
    QCOMPARE(first.verdict, Verdict::Start);
    QCOMPARE(second.verdict, Verdict::Start);
    QCOMPARE(budget.decide().verdict, Verdict::Wait);
    first.permit.release();
    QCOMPARE(budget.decide().verdict, Verdict::Start);
}

void TestStartBudget::waitsForTheWindow()
{
    const ServicePolicy twoAnHour = limits(10, 2);
    Budget budget(twoAnHour);
    QCOMPARE(budget.decide().verdict, Verdict::Start);
    QCOMPARE(budget.decide().verdict, Verdict::Start);
    // Their lookups have ended; the window still holds their starts.
    const StartDecision third = budget.decide();
    QCOMPARE(third.verdict, Verdict::Wait);
    QVERIFY(third.time <= twoAnHour.startWindow + twoAnHour.arrivalMargin);
    QVERIFY(third.time > twoAnHour.startWindow);
}

void TestStartBudget::recordedStartsCount()
{
    Budget budget(limits(10, 2));
    const StartPermit first = budget.record();
    const StartPermit second = budget.record();
    QCOMPARE(budget.decide().verdict, Verdict::Wait);
}

void TestStartBudget::longerPauseStands()
{
    Budget budget(limits(2, 5));
    budget.backOff(1h);
    budget.backOff(1min);
    const StartDecision decision = budget.decide();
    QCOMPARE(decision.verdict, Verdict::BackedOff);
    QVERIFY(decision.time > 59min);
    QVERIFY(budget.pauseLeft() > 59min);
}

QTEST_APPLESS_MAIN(TestStartBudget)
#include "tst_startbudget.moc"

#include "service/gate/DailyCapBudget.h"
#include "service/gate/LocalStartBudget.h"

#include <QTest>

#include <vector>

using namespace std::chrono_literals;
using Verdict = StartDecision::Verdict;

class TestDailyCap : public QObject
{
    Q_OBJECT

private slots:
    void capHoldsForTheDay();
};

// Starts beyond the cap wait for the oldest of the day to be a day old, and say so.
void TestDailyCap::capHoldsForTheDay()
{
    ServicePolicy limits;
    limits.startsPerWindow = 100;
    limits.lookupsInFlightPerHost = 10;
    limits.answersForAnotherLookup = 0;
    DailyCapBudget budget(std::make_unique<LocalStartBudget>(limits, HostLimit::ceilingOf(limits)), 3,
                          QStringLiteral("Nominet"));
    std::vector<StartDecision> decisions;
    for (int i = 0; i < 5; ++i)
        budget.ask([&decisions](StartDecision decision) { decisions.push_back(std::move(decision)); });
    QCOMPARE(decisions.size(), 5);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(decisions[i].verdict, Verdict::Start);
    for (int i = 3; i < 5; ++i) {
        QCOMPARE(decisions[i].verdict, Verdict::BackedOff);
        QVERIFY(decisions[i].time > 23h && decisions[i].time <= 24h);
        QVERIFY2(decisions[i].reason.startsWith(QStringLiteral("Nominet erlaubt 3 Abfragen in 24 Stunden")),
                 qPrintable(decisions[i].reason));
    }
}

QTEST_APPLESS_MAIN(TestDailyCap)
#include "tst_dailycap.moc"

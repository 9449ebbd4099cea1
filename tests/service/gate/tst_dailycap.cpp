#include "service/gate/DailyCapBudget.h"
#include "service/gate/LocalDayCount.h"
#include "service/gate/LocalStartBudget.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using Verdict = StartDecision::Verdict;

namespace {

ServicePolicy generous()
{
    ServicePolicy limits;
    limits.startsPerWindow = 100;
    limits.lookupsInFlightPerHost = 10;
    limits.answersForAnotherLookup = 0;
    return limits;
}

// How many of tries the count takes.
int taken(DayCount& count, int tries)
{
    int counted = 0;
    for (int i = 0; i < tries; ++i)
        count.take([&counted](DayCount::Taken full) { counted += !full; });
    return counted;
}

} // namespace

class TestDailyCap : public QObject
{
    Q_OBJECT

private slots:
    void capHoldsForTheDay();
    void fileIsSharedAndOutlivesTheProgram();
    void fileKeepsOnlyTheDay();
    void unusableFileStillCaps();
};

// Starts beyond the cap wait for the oldest of the day to be a day old, and say so;
// the budget beneath gets back the slot of a start the day has no room for.
void TestDailyCap::capHoldsForTheDay()
{
    const ServicePolicy limits = generous();
    auto local = std::make_unique<LocalStartBudget>(limits, HostLimit::ceilingOf(limits));
    LocalStartBudget* const beneath = local.get();
    DailyCapBudget budget(std::move(local), std::make_unique<LocalDayCount>(3), 3, u"Nominet"_s);
    std::vector<StartDecision> decisions;
    for (int i = 0; i < 5; ++i)
        budget.ask([&decisions](StartDecision decision) { decisions.push_back(std::move(decision)); });
    QCOMPARE(decisions.size(), 5);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(decisions[i].verdict, Verdict::Start);
    for (int i = 3; i < 5; ++i) {
        QCOMPARE(decisions[i].verdict, Verdict::BackedOff);
        QVERIFY(decisions[i].time > 23h && decisions[i].time <= 24h);
        QVERIFY2(decisions[i].reason.startsWith(u"Nominet erlaubt 3 Abfragen in 24 Stunden"_s),
                 qPrintable(decisions[i].reason));
    }
    // Three held, none for the refused: seven of its ten are left.
    for (int i = 0; i < 7; ++i) {
        decisions.push_back(beneath->decide());
        QCOMPARE(decisions.back().verdict, Verdict::Start);
    }
    QCOMPARE(beneath->decide().verdict, Verdict::Wait);
}

// Two programs counting in one file, and one started after them.
void TestDailyCap::fileIsSharedAndOutlivesTheProgram()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(u"daily-caps/Nominet"_s);
    LocalDayCount first(5, file);
    LocalDayCount second(5, file);
    QCOMPARE(taken(first, 2), 2);
    QCOMPARE(taken(second, 2), 2);
    QCOMPARE(taken(first, 3), 1);
    QCOMPARE(taken(second, 1), 0);
    LocalDayCount restarted(5, file);
    QCOMPARE(taken(restarted, 1), 0);
    QVERIFY(!QFile::exists(file + u".lock"_s));
}

// Starts older than a day count no longer, lines that are none never; the file is
// written afresh once the past is most of it.
void TestDailyCap::fileKeepsOnlyTheDay()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Nominet"_s);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QByteArray lines;
    for (int i = 0; i < 10; ++i)
        lines += QByteArray::number(now - 25 * 3600 * 1000 - i) + '\n';
    lines += "kein Zeitpunkt\n" + QByteArray::number(now - 3600 * 1000) + "\n";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(lines);
    file.close();

    LocalDayCount count(3, path);
    QCOMPARE(taken(count, 5), 2);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().count('\n'), 3);
}

// A state folder that cannot take the file: said once, and the cap holds in memory.
void TestDailyCap::unusableFileStillCaps()
{
    QTemporaryDir folder;
    QFile blocking(folder.filePath(u"daily-caps"_s));
    QVERIFY(blocking.open(QIODevice::WriteOnly));
    blocking.close();
    LocalDayCount count(2, folder.filePath(u"daily-caps/Nominet"_s));
    QCOMPARE(taken(count, 4), 2);
}

QTEST_APPLESS_MAIN(TestDailyCap)
#include "tst_dailycap.moc"

#include "app/ChosenService.h"
#include "app/LookAheadFeed.h"
#include "app/ServiceChoice.h"
#include "platform/network/CurlBrowser.h"
#include "run/CheckRun.h"
#include "service/CheckServer.h"
#include "tests/service/NoRegistry.h"
#include "tests/mock/FixedClock.h"
#include "tests/mock/MemoryRunView.h"
#include "tests/mock/ScriptedMessageDialog.h"
#include "tests/service/FakeRdapServer.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The host at its limits from the start: two at a time, the look-ahead's one of them.
ServicePolicy atTheCeiling()
{
    ServicePolicy limits;
    limits.answersForAnotherLookup = 0;
    return limits;
}

// .de at the fake registry, and no server for any other suffix.
RegistryConfig fakeRegistry(const FakeRdapServer& rdap, const ServicePolicy& limits)
{
    RegistryConfig config;
    config.limits = limits;
    askNoRegistry(config);
    config.rdapOverrides.insert(u"de"_s, rdap.base());
    return config;
}

ChosenService started(const ServiceChoice& choice, const RegistryConfig& config)
{
    Result<ChosenService> service = ChosenService::start(choice, config);
    if (!service)
        qFatal("%s", qPrintable(service.reason()));
    return std::move(*service);
}

// A run in the window's own way, against the built-in service on the fake registry,
// or against a service of its own on it, named as with --server. The fake holds its
// answers until the test releases them, unless told otherwise.
struct Rig
{
    explicit Rig(bool builtIn, const ServicePolicy& limits = atTheCeiling())
    {
        rdap.hold = true;
        if (!builtIn) {
            named = std::make_unique<CheckServer>(fakeRegistry(rdap, limits));
            if (!named->listen(QHostAddress::LocalHost, 0))
                qFatal("the named service does not listen");
        }
        service = std::make_unique<ChosenService>(
            builtIn ? started(ServiceChoice{}, fakeRegistry(rdap, limits))
                    : started(ServiceChoice{*CheckAddress::fromServerAddress(
                                  u"127.0.0.1:%1"_s.arg(named->serverPort()))},
                              RegistryConfig()));
        run = std::make_unique<CheckRun>(view, browser, dialog, service->checkAddress(), clock);
        service->follow(*run);
    }

    void start(const QStringList& entries)
    {
        view.text1 = entries.join(u"\r\n"_s);
        run->Command1_Click();
    }
    // What the run logged after its time stamps: the same whichever service answers.
    QStringList loggedLines() const
    {
        QStringList lines = run->Text2().text().split(u"\r\n"_s, Qt::SkipEmptyParts);
        for (QString& line : lines)
            line.remove(QRegularExpression(u"^.*?   "_s));
        return lines;
    }

    FakeRdapServer rdap;
    std::unique_ptr<CheckServer> named;
    std::unique_ptr<ChosenService> service;
    MemoryRunView view;
    CurlBrowser browser;
    ScriptedMessageDialog dialog;
    FixedClock clock;
    std::unique_ptr<CheckRun> run;
};

QStringList names(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(u"n%1.de"_s.arg(i));
    return list;
}

} // namespace

class TestChosenService : public QObject
{
    Q_OBJECT

private slots:
    void onlyTheBuiltInServiceLooksAhead_data();
    void onlyTheBuiltInServiceLooksAhead();
    void cancelStopsTheLookAhead_data();
    void cancelStopsTheLookAhead();
    void lookAheadCostsNoAnswer_data();
    void lookAheadCostsNoAnswer();
};

void TestChosenService::onlyTheBuiltInServiceLooksAhead_data()
{
    QTest::addColumn<bool>("builtIn");
    QTest::addColumn<int>("mostInFlight");

    // The run's check, and the look-ahead's next name beside it.
    QTest::newRow("built-in") << true << 2;
    QTest::newRow("named, as with --server") << false << 1;
}

void TestChosenService::onlyTheBuiltInServiceLooksAhead()
{
    QFETCH(bool, builtIn);
    QFETCH(int, mostInFlight);
    Rig rig(builtIn);
    rig.start(names(3));
    QTRY_COMPARE(rig.rdap.inFlight(), mostInFlight);
    // Long enough for a look-ahead to have asked, had there been one.
    QTest::qWait(int(4 * LookAheadFeed::interval.count()));
    rig.rdap.hold = false;
    rig.rdap.release();
    QTRY_COMPARE(rig.run->Check2(), 0);

    QCOMPARE(rig.rdap.mostInFlight(), mostInFlight);
    // Each name asked once, and the run's checks, answers and order as they always were.
    QCOMPARE(rig.rdap.requests(), names(3));
    QCOMPARE(rig.loggedLines(),
             (QStringList{u"Domainprüfung wird gestartet..."_s, u"Prüfe Domain 'n0.de'.....Ist noch verfügbar!"_s,
                          u"Prüfe Domain 'n1.de'.....Ist noch verfügbar!"_s,
                          u"Prüfe Domain 'n2.de'.....Ist noch verfügbar!"_s,
                          u"Der Vorgang wurde erfolgreich beendet.  3 Domain(s) wurde(n) überprüft."_s}));
}

// The run checks n0.de, the look-ahead asks n1.de beside it, and n2.de waits for
// its turn at the host: cancelled, the registry hears of no later name.
void TestChosenService::cancelStopsTheLookAhead_data()
{
    QTest::addColumn<int>("clicks");

    QTest::newRow("after the current check") << 1;
    QTest::newRow("at once") << 2;
}

void TestChosenService::cancelStopsTheLookAhead()
{
    QFETCH(int, clicks);
    Rig rig(true);
    rig.start(names(20));
    QTRY_COMPARE(rig.rdap.inFlight(), 2);
    for (int click = 0; click < clicks; ++click)
        rig.run->Command2_Click();
    rig.rdap.hold = false;
    rig.rdap.release();
    QTRY_COMPARE(rig.run->Check2(), 0);
    QTRY_COMPARE(rig.rdap.inFlight(), 0);
    // Long enough for the next name to have been asked, had it not been withdrawn.
    QTest::qWait(int(4 * LookAheadFeed::interval.count()));
    QCOMPARE(rig.rdap.requests(), (QStringList{u"n0.de"_s, u"n1.de"_s}));
}

// Registries that are slow, or strict about what they take, with the timings a tenth
// of the service's (a timeout of 1 s, slow beyond 300 ms): the run through the
// built-in service, which looks ahead, gives the answers of a run through a service
// of its own, which cannot, and the look-ahead causes no 429. The hosts start at one
// lookup at a time, as every host does.
void TestChosenService::lookAheadCostsNoAnswer_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("strictInFlight");
    QTest::addColumn<int>("strictPerSecond");

    QTest::newRow("slow, 0.6 s of 1 s") << 600 << 0 << 0;
    QTest::newRow("429 to a second at once") << 500 << 1 << 0;
    QTest::newRow("429 beyond 3 a second") << 400 << 0 << 3;
}

void TestChosenService::lookAheadCostsNoAnswer()
{
    QFETCH(int, delay);
    QFETCH(int, strictInFlight);
    QFETCH(int, strictPerSecond);
    ServicePolicy limits;
    limits.lookupTimeout = 1s;
    limits.slowAnswer = 300ms;
    QStringList logged[2];
    for (const bool builtIn : {true, false}) {
        Rig rig(builtIn, limits);
        rig.rdap.hold = false;
        rig.rdap.delay = std::chrono::milliseconds(delay);
        rig.rdap.strictInFlight = strictInFlight;
        rig.rdap.strictPerSecond = strictPerSecond;
        rig.start(names(7));
        QTRY_COMPARE_WITH_TIMEOUT(rig.run->Check2(), 0, 20000);
        QCOMPARE(rig.rdap.refusedRequests(), QStringList());
        logged[builtIn] = rig.loggedLines();
    }
    QCOMPARE(logged[true], logged[false]);
    QCOMPARE(logged[true].filter(u"Ist noch verfügbar!"_s).size(), 7);
}

QTEST_GUILESS_MAIN(TestChosenService)
#include "tst_chosenservice.moc"

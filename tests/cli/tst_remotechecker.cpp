/*
 * Runs the command line's remote check against local servers and compares the written results, the
 * requests that arrived and the failures reported. A test sets up its server first and then builds
 * a Rig, which starts a CheckQueue over a RemoteChecker at once; the queue writes into a recording
 * sink and signals when it is done. Clients and servers share one thread, so a test has to wait
 * with the event loop running. The cases cover services with and without the JSON API, wrong
 * answers, 429 refusals and unsupported names.
 */
#include "cli/CheckQueue.h"
#include "cli/NameInput.h"
#include "cli/ResultSink.h"
#include "cli/RemoteChecker.h"
#include "contract/AnswerJson.h"
#include "service/CheckServer.h"
#include "tests/service/FakeCheckService.h"
#include "tests/service/FakeRdapServer.h"
#include "tests/service/NoRegistry.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using Behaviour = FakeCheckService::Behaviour;

namespace {

// Each result as "entry|answer|source|reason|registrar".
struct RecordingSink : ResultSink
{
    // Announced names serve no purpose here, as nothing is aligned.
    void expect(const QString&) override {}
    void write(const AnswerRecord& result) override
    {
        const QString source = result.source == AnswerSource::None ? QString() : AnswerSources::token(result.source);
        // Empty parts keep their bars, so a result has four of them whatever is missing: a free
        // name reads "frei.de|free|rdap||".
        written.append(QStringList{result.name, AnswerJson::word(result.answer), source,
                                   result.reason, result.details.registrar}
                           .join(u'|'));
    }
    void flush() override {}

    QStringList written;
};

// avelin-check --server as it runs, on this thread beside the fake.
struct Rig
{
    // Both the address and the names are dereferenced unchecked, so a test must pass values that
    // can be parsed and opened. The queue starts in here: whatever the service should do has to be
    // set before a Rig is built.
    Rig(const QString& service, const QStringList& names, int connections)
        : checker(*CheckAddress::fromServerAddress(service), connections),
          input(std::move(*NameInput::open(names))), queue(*input, checker, sink, {})
    {
        // Connected before start(), so that a failure reported right away is not lost.
        QObject::connect(&checker, &RemoteChecker::failed, [this](const QString& reason) { failures.append(reason); });
        queue.start();
    }

    // The order of members matters. The queue is built from the checker, the sink and the input,
    // so it comes after them and is destroyed before them; the spy follows the queue it watches
    // and is in place before start().
    RemoteChecker checker;
    RecordingSink sink;
    std::unique_ptr<NameInput> input;
    CheckQueue queue;
    QSignalSpy finished{&queue, &CheckQueue::finished};
    QStringList failures;
};

const QStringList names{u"frei.de"_s, u"vergeben.com"_s, u"unklar.net"_s};

void tellTheTruth(FakeCheckService& service)
{
    // frei.de is left out, and the expected results show it as free.
    service.answers = {{u"vergeben.com"_s, Answer::Registered}, {u"unklar.net"_s, Answer::Unknown}};
    service.details = {u"Beispiel Registrar GmbH"_s, QDateTime(QDate(1997, 9, 15), QTime(4, 0), QTimeZone::utc()),
                       {}, {u"active"_s}};
}

QStringList api(const QStringList& entries)
{
    QStringList targets;
    for (const QString& entry : entries)
        targets.append(u"/api/v1/domains/"_s + entry);
    return targets;
}

QStringList checkAddress(const QStringList& entries)
{
    // The address used when a service has no JSON API; it answers with a redirect.
    QStringList targets;
    for (const QString& entry : entries)
        targets.append(u"/cgi-bin/avelin/avelin.cgi?domain="_s + entry);
    return targets;
}

// Requests sent at once arrive in no fixed order. Sorting a copy keeps duplicates, so a name asked
// twice still fails the comparison.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class TestRemoteChecker : public QObject
{
    Q_OBJECT

private slots:
    void readsOnlyItsOwnAnswers_data();
    void readsOnlyItsOwnAnswers();
    void strictServiceLosesNoAnswer();
    void serviceKeepsItsShare();
    void longPauseEndsTheRunAtOnce();
    void unsupportedInTheServicesWords_data();
    void unsupportedInTheServicesWords();
};

// The three names, first frei.de alone, then the others at once; "SERVICE" stands for
// the fake's address, a reason ending in "…" for any that begins so.
void TestRemoteChecker::readsOnlyItsOwnAnswers_data()
{
    QTest::addColumn<bool>("hasApi");
    QTest::addColumn<Behaviour>("behaviour");
    QTest::addColumn<QStringList>("misbehavesFor");
    QTest::addColumn<int>("delay");
    QTest::addColumn<QStringList>("results");
    QTest::addColumn<QStringList>("requests");

    const QString free = u"frei.de|free|rdap||"_s;
    // The service's own report of a registry that failed. It comes without the "Prüfdienst"
    // prefix, which marks faults of the service itself.
    const QString unclear = u"unklar.net|unknown|rdap|rdap.example: HTTP 500|"_s;
    const QStringList throughApi{free, u"vergeben.com|registered|rdap||Beispiel Registrar GmbH"_s, unclear};
    // A redirect still brings the answer, source and reason across, but not the registrar.
    const QStringList throughRedirects{free, u"vergeben.com|registered|rdap||"_s, unclear};
    // Each result page once: the service lets a client keep it.
    const QStringList redirected = api({u"frei.de"_s}) + checkAddress(names);
    const QStringList withPages
        = redirected + QStringList{u"/avelin/free.htm"_s, u"/avelin/registered.htm"_s, u"/avelin/unbekannt.htm"_s};
    // An empty list lets the fake misbehave for all names, not for none.
    const QStringList all;
    const QStringList second{u"vergeben.com"_s};
    // The name in the middle gets the fault and loses its source; its neighbours keep their true
    // answers, so one bad answer does not spoil the run.
    const auto lie = [&](const QString& reason) {
        return QStringList{free, u"vergeben.com|unknown||Prüfdienst SERVICE: "_s + reason + u'|', unclear};
    };

    QTest::newRow("API") << true << Behaviour::Honest << all << 0 << throughApi << api(names);
    // The first name takes 6 s alone and the other two 6 s together, about 12 s of the 20 s the
    // test waits.
    QTest::newRow("slow, 6 s") << true << Behaviour::Honest << all << 6000 << throughApi << api(names);
    QTest::newRow("no API: a 404 page") << false << Behaviour::Honest << all << 0 << throughRedirects << withPages;
    QTest::newRow("no API: a page longer than any answer")
        << true << Behaviour::LongPage << all << 0 << throughRedirects << withPages;
    QTest::newRow("no API: not our object at first")
        << true << Behaviour::TwoObjects << all << 0 << throughRedirects << withPages;
    // A 404 at the check address is no redirect, so there is no result page to fetch. The texts
    // start with a bar because the test puts the name before them.
    QTest::newRow("broken, HTML 404 everywhere")
        << true << Behaviour::HtmlNotFound << all << 0
        << QStringList(3, u"|unknown||Prüfdienst SERVICE: Antwort 404 statt einer Weiterleitung|"_s) << redirected;
    // A broken connection says nothing about whether there is an API, so the check address is not
    // tried and a name is asked once.
    QTest::newRow("broken, reset") << true << Behaviour::Reset << all << 0
                                   << QStringList(3, u"|unknown||Prüfdienst SERVICE: Verbindung …"_s) << api(names);
    // The very first answer has the form of the API, so there is no move to the check address, yet
    // it is refused because it is for another name.
    QTest::newRow("lying, every name's answer for another")
        << true << Behaviour::OtherName << all << 0
        << QStringList{u"frei.de|unknown||Prüfdienst SERVICE: Die Antwort gilt „anders.de“ statt „frei.de“|"_s,
                       u"vergeben.com|unknown||Prüfdienst SERVICE: Die Antwort gilt „anders.de“ statt „vergeben.com“|"_s,
                       u"unklar.net|unknown||Prüfdienst SERVICE: Die Antwort gilt „anders.de“ statt „unklar.net“|"_s}
        << api(names);
    // Once the service has answered through its API:
    QTest::newRow("lying, free for another name")
        << true << Behaviour::OtherName << second << 0 << lie(u"Die Antwort gilt „anders.de“ statt „vergeben.com“"_s)
        << api(names);
    QTest::newRow("lying, free for another ace")
        << true << Behaviour::OtherAce << second << 0
        << lie(u"Die Antwort „free“ nennt „anders.de“ als Namen statt „vergeben.com“"_s) << api(names);
    QTest::newRow("lying, free with 400") << true << Behaviour::FreeWith400 << second << 0
                                          << lie(u"Die Antwort „free“ kommt mit Status 400"_s) << api(names);
    // The same behaviour as in "not our object at first", met one name later. By then frei.de has
    // shown that the API exists, so the answer is an error and no reason to change to the check
    // address.
    QTest::newRow("two objects") << true << Behaviour::TwoObjects << second << 0
                                 << lie(u"Die Antwort ist kein Ergebnisobjekt der JSON-Schnittstelle"_s) << api(names);
    QTest::newRow("wrong types") << true << Behaviour::WrongTypes << second << 0
                                 << lie(u"Die Antwort ist kein Ergebnisobjekt der JSON-Schnittstelle"_s) << api(names);
    QTest::newRow("without its name")
        << true << Behaviour::WithoutName << second << 0
        << lie(u"Die Antwort ist kein Ergebnisobjekt der JSON-Schnittstelle"_s) << api(names);
    QTest::newRow("not JSON") << true << Behaviour::NotJsonType << second << 0
                              << lie(u"Antwort 200 (text/html) statt eines Ergebnisses als application/json"_s)
                              << api(names);
    QTest::newRow("a 404 page now") << true << Behaviour::HtmlNotFound << second << 0
                                    << lie(u"Antwort 404 (text/html) statt eines Ergebnisses als application/json"_s)
                                    << api(names);
}

void TestRemoteChecker::readsOnlyItsOwnAnswers()
{
    QFETCH(bool, hasApi);
    QFETCH(Behaviour, behaviour);
    QFETCH(QStringList, misbehavesFor);
    QFETCH(int, delay);
    QFETCH(QStringList, results);
    QFETCH(QStringList, requests);
    FakeCheckService service;
    tellTheTruth(service);
    service.hasApi = hasApi;
    service.behaviour = behaviour;
    service.misbehavesFor = misbehavesFor;
    service.delay = std::chrono::milliseconds(delay);
    // Four connections for three names, so the number of connections does not hold back the last
    // two.
    Rig rig(service.address(), names, 4);
    // The macro processes events while it waits, without which neither the fake nor the checker
    // would get anywhere.
    QTRY_COMPARE_WITH_TIMEOUT(rig.finished.size(), 1, 20000);

    QCOMPARE(rig.sink.written.size(), results.size());
    for (qsizetype i = 0; i < results.size(); ++i) {
        // The address is not known when the rows are made, so it is filled in here. replace()
        // changes the list itself; the word "Prüfdienst", which is looked for below, stays in it.
        QString expected = results[i].replace(u"SERVICE"_s, service.address());
        if (expected.startsWith(u'|'))
            expected.prepend(names[i]);
        // The ellipsis leaves the rest of the message open; chopped(1) removes it before the
        // beginnings are compared.
        if (expected.endsWith(u'…'))
            QVERIFY2(rig.sink.written[i].startsWith(expected.chopped(1)), qPrintable(rig.sink.written[i]));
        else
            QCOMPARE(rig.sink.written[i], expected);
    }
    QCOMPARE(sorted(service.requests()), sorted(requests));
    // A service that answers as it should is not told about; one that does not, once.
    const bool allAnswered = std::none_of(results.cbegin(), results.cend(), [](const QString& result) {
        return result.contains(u"Prüfdienst"_s);
    });
    QCOMPARE(rig.failures.size(), allAnswered ? 0 : 1);
}

// A 429 to a second request in flight: every name gets its answer, and from the first
// 429 on no more go out at once than the service takes.
void TestRemoteChecker::strictServiceLosesNoAnswer()
{
    constexpr int connections = 4;
    FakeCheckService service;
    service.strictInFlight = 1;
    service.delay = std::chrono::milliseconds(50);
    QStringList entries;
    for (int i = 0; i < 12; ++i)
        entries.append(u"name%1.de"_s.arg(i));
    Rig rig(service.address(), entries, connections);
    QTRY_COMPARE_WITH_TIMEOUT(rig.finished.size(), 1, 20000);

    QStringList expected;
    for (const QString& entry : entries)
        expected.append(entry + u"|free|rdap||"_s);
    // Compared unsorted: results come in the order of the input, even where a name had to be asked
    // again.
    QCOMPARE(rig.sink.written, expected);
    // After the first name, up to four requests go out together; one is taken and at most three
    // are refused. A fourth refusal would mean that the checker had not slowed down.
    QVERIFY2(service.refused().size() < connections, qPrintable(service.refused().join(u' ')));
    // A refused request is repeated once and then taken: with three refusals, 12 + 3 = 15
    // requests.
    QCOMPARE(service.requests().size(), entries.size() + service.refused().size());
    QCOMPARE(rig.failures, QStringList());
}

// avelin-server itself, which lets a client have one check open: beyond it a 429 with
// Retry-After. Every name is answered, and asked of the registry once.
void TestRemoteChecker::serviceKeepsItsShare()
{
    FakeRdapServer registry;
    // Keeps a check open long enough for the other requests to arrive meanwhile and meet the
    // limit.
    registry.delay = std::chrono::milliseconds(200);
    RegistryConfig config;
    askNoRegistry(config);
    config.rdapOverrides.insert(u"de"_s, registry.base());
    CheckServer service(config);
    service.setClientChecks(1);
    // Port 0 lets the system choose a free port, so serverPort() can be read only after this call.
    QVERIFY(service.listen(QHostAddress::LocalHost, 0));
    QStringList entries;
    for (int i = 0; i < 8; ++i)
        entries.append(u"name%1.de"_s.arg(i));
    Rig rig(u"127.0.0.1:%1"_s.arg(service.serverPort()), entries, 4);
    QTRY_COMPARE_WITH_TIMEOUT(rig.finished.size(), 1, 20000);

    QStringList expected;
    for (const QString& entry : entries)
        expected.append(entry + u"|free|rdap||"_s);
    QCOMPARE(rig.sink.written, expected);
    // The 429s are given before the registry is asked, so repeated requests cost it nothing.
    QCOMPARE(sorted(registry.requests()), sorted(entries));
    QCOMPARE(rig.failures, QStringList());
}

// Told to come back in an hour, a run does not wait: the names it could not ask end at once.
void TestRemoteChecker::longPauseEndsTheRunAtOnce()
{
    FakeCheckService service;
    service.strictInFlight = 1;
    service.delay = std::chrono::milliseconds(200);
    service.retryAfter = "3600";
    QStringList entries;
    for (int i = 0; i < 6; ++i)
        entries.append(u"name%1.de"_s.arg(i));
    Rig rig(service.address(), entries, 4);
    // Far below the hour asked for, so a run that really waited would fail here.
    QTRY_COMPARE_WITH_TIMEOUT(rig.finished.size(), 1, 10000);

    const QString refused = u"|unknown||Prüfdienst %1: HTTP 429 (Retry-After: 3600)|"_s.arg(service.address());
    qsizetype answered = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString& result = rig.sink.written[i];
        // Which of the four requests gets in is not fixed, so either result is accepted for a name
        // and the number of answers is checked afterwards.
        answered += result == entries[i] + u"|free|rdap||"_s;
        QVERIFY2(result == entries[i] + u"|free|rdap||"_s || result == entries[i] + refused, qPrintable(result));
    }
    // The first alone, then four at once, of which the service lets one in; none after the 429s.
    QCOMPARE(answered, 2);
    QCOMPARE(service.refused().size(), 3);
    // Five requests for six names: 2 answered and 3 refused. The sixth was never sent, but ends
    // with the same reason as the refused ones.
    QCOMPARE(service.requests().size(), answered + service.refused().size());
    QCOMPARE(rig.failures, QStringList{u"Der Prüfdienst „%1“ lässt länger warten, als eine Prüfung Zeit hat: "
                                       "HTTP 429 (Retry-After: 3600)"_s.arg(service.address())});
}

void TestRemoteChecker::unsupportedInTheServicesWords_data()
{
    QTest::addColumn<bool>("hasApi");
    QTest::newRow("API") << true;
    QTest::newRow("check address") << false;
}

// What the service offers comes across as it says it, its API or not.
void TestRemoteChecker::unsupportedInTheServicesWords()
{
    QFETCH(bool, hasApi);
    FakeCheckService service;
    service.hasApi = hasApi;
    service.answers = {{u"meinname.com"_s, Answer::UnsupportedSuffix}};
    // The unsupported name goes first, so it is this answer that has to show whether the service
    // has an API.
    Rig rig(service.address(), {u"meinname.com"_s, u"frei.de"_s}, 4);
    QTRY_COMPARE_WITH_TIMEOUT(rig.finished.size(), 1, 20000);

    QCOMPARE(rig.sink.written,
             (QStringList{u"meinname.com|unsupported||"_s + service.refusal + u'|', u"frei.de|free|rdap||"_s}));
    // An unsupported suffix is an answer like others and not a failure of the service.
    QCOMPARE(rig.failures, QStringList());
}

// The network code needs an event loop, but no windows.
QTEST_GUILESS_MAIN(TestRemoteChecker)
#include "tst_remotechecker.moc"

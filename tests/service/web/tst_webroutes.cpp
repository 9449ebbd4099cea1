/*
 * Sends raw HTTP requests to a server on a local port and checks what its routes for browsers and
 * API clients answer: single names, batches, expanded lists, the form without script, and the page
 * files. Tests on the offline rig get their answers from a data file; the others put fake
 * registries behind the server, whose delays and held answers create queues, timeouts and full
 * shares on purpose. Each test sets up its own registry and limits, and does so before the server
 * is built from the config. One test leaves the server out and drives the form check directly, to
 * shorten the time it has for a page.
 */
#include "service/CheckServer.h"
#include "service/registry/LiveRegistry.h"
#include "service/web/ClientShare.h"
#include "service/web/EntryCheck.h"
#include "service/web/FormCheck.h"
#include "tests/service/FakeRegistries.h"
#include "tests/service/LoggedServer.h"
#include "tests/service/RawHttpConnection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

using namespace Qt::StringLiterals;
using Rdap = FakeRdapServer::Behaviour;
using Whois = FakeWhoisServer::Behaviour;

namespace {

// A server on the offline registry in data/registered.txt.
struct OfflineRig
{
    OfflineRig() : server(RegistryConfig{QFINDTESTDATA("../data/registered.txt"), {}, {}, {}}) {}

    CheckServer server;
    // Members are initialised in the order they are declared, so the server exists before it
    // listens. Port 0 lets the system pick a free port, which keeps parallel test runs apart. The
    // outcome is kept for the test to verify, since a constructor cannot fail a test.
    Result<void> listening = server.listen(QHostAddress::LocalHost, 0);
};

RawResponse ask(quint16 port, const QByteArray& bytes)
{
    RawHttpConnection connection(port);
    connection.send(bytes);
    return connection.next().value_or(RawResponse{});
}

// The extra headers are whole lines, each with its own "\r\n", because callers join them by plain
// concatenation.
RawResponse post(quint16 port, const QByteArray& path, const QByteArray& body,
                 const QByteArray& extraHeaders = QByteArray())
{
    return ask(port, RawHttpConnection::post(path, body, extraHeaders));
}

// A body that is not a JSON object becomes an empty object, so a comparison with an expected text
// fails with a readable message instead of a crash.
QJsonObject objectOf(const RawResponse& response)
{
    return QJsonDocument::fromJson(response.body).object();
}

// What every answer for browsers carries.
void verifyPageHeaders(const RawResponse& response)
{
    // A failed check in this helper returns from the helper only; the calling test goes on to its
    // next check, though the failure is already recorded.
    QVERIFY2(response.headers.value("content-security-policy").contains("script-src 'self'"),
             response.headers.value("content-security-policy").constData());
    QCOMPARE(response.headers.value("x-content-type-options"), QByteArray("nosniff"));
    QCOMPARE(response.headers.value("referrer-policy"), QByteArray("no-referrer"));
    QVERIFY(!response.headers.contains("set-cookie"));
}

} // namespace

class TestWebRoutes : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the function with the suffix _data first and then runs the test of that name
    // once for each row, so the two must keep matching names and column types.
    void domains_data();
    void domains();
    void domainsAgainstRegistries_data();
    void domainsAgainstRegistries();
    void strictRegistryGetsNoSecondRequest();
    void clientBeyondItsShareWaits();
    void batchLeavesItsClientRoom();
    void batch_data();
    void batch();
    void lists_data();
    void lists();
    void form_data();
    void form();
    void formListsWhatItCouldAsk();
    void stopAnswersEveryRequestRead();
    void pageFiles_data();
    void pageFiles();
    void wildcardIsTheServersOwn_data();
    void wildcardIsTheServersOwn();
};

void TestWebRoutes::domains_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("source");

    const auto get = [](const QByteArray& name) { return RawHttpConnection::request("/api/v1/domains/" + name); };
    QTest::newRow("free") << get("frei.de") << 200 << "frei.de" << "free" << "file";
    QTest::newRow("registered, umlaut") << get("M%C3%BCller.de") << 200 << "Müller.de" << "registered" << "file";
    // The ACE form of müller.de finds the same entry as the row above, yet the answer repeats the
    // name as it was asked, not converted.
    QTest::newRow("ACE") << get("xn--mller-kva.de") << 200 << "xn--mller-kva.de" << "registered" << "file";
    QTest::newRow("query ignored") << get("frei.de?x=1") << 200 << "frei.de" << "free" << "file";
    // A well-formed name under a suffix that is not offered is still a proper answer, hence 200
    // with "unsupported" and no source. 400 is kept for input that is no single name.
    QTest::newRow("unsupported suffix") << get("frei.xyz") << 200 << "frei.xyz" << "unsupported" << "";
    QTest::newRow("no name") << get("kein%20name.de") << 400 << "kein name.de" << "invalid" << "";
    QTest::newRow("markup") << get("%3Cscript%3E.de") << 400 << "<script>.de" << "invalid" << "";
    QTest::newRow("nothing") << get("") << 400 << "" << "invalid" << "";
    // Everything after the route's prefix counts as the name, so a slash makes it invalid instead
    // of leading to a different route. The encoded slash in the next row ends the same way,
    // because the name is decoded before it is judged.
    QTest::newRow("two segments") << get("frei.de/x") << 400 << "frei.de/x" << "invalid" << "";
    QTest::newRow("encoded slash") << get("frei.de%2Fx") << 400 << "frei.de/x" << "invalid" << "";
    QTest::newRow("wildcard") << get("meinname.*") << 400 << "meinname.*" << "invalid" << "";
    // 1001 characters come in and only the first 100 are repeated, so an oversized name does not
    // swell the answer.
    QTest::newRow("far too long") << get(QByteArray(1001, 'a')) << 400 << QString(100, u'a') << "invalid" << "";
    QTest::newRow("HEAD") << RawHttpConnection::request("/api/v1/domains/frei.de", {}, "HEAD") << 200 << ""
                          << "" << "";
}

void TestWebRoutes::domains()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QString, name);
    QFETCH(QString, answer);
    QFETCH(QString, source);
    OfflineRig rig;
    QVERIFY(rig.listening);
    RawHttpConnection connection(rig.server.serverPort());
    connection.send(request);
    // The answer to HEAD has headers but no body, even where they state a length. The reader is
    // told not to expect one, or it would wait for bytes that never come.
    const std::optional<RawResponse> response = connection.next(!request.startsWith("HEAD"));
    QVERIFY(response);
    QCOMPARE(response->status, status);
    QCOMPARE(response->headers.value("content-type"), QByteArray("application/json"));
    QCOMPARE(response->headers.value("cache-control"), QByteArray("no-store"));
    verifyPageHeaders(*response);
    if (request.startsWith("HEAD")) {
        QVERIFY(response->body.isEmpty());
        return;
    }
    const QJsonObject object = objectOf(*response);
    QCOMPARE(object.value(u"name"_s).toString(), name);
    QCOMPARE(object.value(u"answer"_s).toString(), answer);
    QCOMPARE(object.value(u"source"_s).toString(), source);
    // The time and a text for the user are required in every row with a body, the 400 answers
    // included.
    QVERIFY(QDateTime::fromString(object.value(u"checked"_s).toString(), Qt::ISODate).isValid());
    QVERIFY(!object.value(u"text"_s).toString().isEmpty());
}

// The API asks as the check address does: whatever the registry does, it answers 200 with
// what the check address would say, "cannot tell" with its reason.
void TestWebRoutes::domainsAgainstRegistries_data()
{
    // "rdap" is what the fake does for the name asked, "canary" what it does for its canary name.
    // "reason" is only a part to be found, so an empty one fits any reason.
    QTest::addColumn<Rdap>("rdap");
    QTest::addColumn<Rdap>("canary");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("reason");

    QTest::newRow("registered") << Rdap::Domain << Rdap::Domain << 0 << "registered" << "";
    QTest::newRow("free") << Rdap::NotFound << Rdap::Domain << 0 << "free" << "";
    QTest::newRow("broken: 500") << Rdap::ServerError << Rdap::Domain << 0 << "unknown" << ": HTTP 500";
    QTest::newRow("broken: HTML 404") << Rdap::HtmlNotFound << Rdap::Domain << 0 << "unknown"
                                      << "HTTP 404 ohne RDAP-Fehlerobjekt";
    // The empty part leaves the wording open here; the null check in the test still demands that
    // some reason is given.
    QTest::newRow("broken: reset") << Rdap::ResetMidBody << Rdap::Domain << 0 << "unknown" << "";
    QTest::newRow("throttled") << Rdap::TooManyRequests << Rdap::Domain << 0 << "unknown" << "HTTP 429";
    // A 404 for its own canary: its 404s say nothing.
    QTest::newRow("lying") << Rdap::NotFound << Rdap::NotFound << 0 << "unknown" << "404 zählt nicht";
    // The fake takes 6000 ms while the rig's lookup timeout, left as it is in this test, is the
    // 250 ms the reason names. The lookup therefore ends long before the fake would answer.
    QTest::newRow("slow") << Rdap::Domain << Rdap::Domain << 6000 << "unknown" << "keine Antwort nach 250 ms";
}

void TestWebRoutes::domainsAgainstRegistries()
{
    QFETCH(Rdap, rdap);
    QFETCH(Rdap, canary);
    QFETCH(int, delayMs);
    QFETCH(QString, answer);
    QFETCH(QString, reason);
    Rig rig;
    rig.use(u"com"_s, rdap, Whois::Absent);
    rig.rdap.canaryBehaviour = canary;
    rig.rdap.delay = std::chrono::milliseconds(delayMs);
    CheckServer server(rig.config);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    const RawResponse response = ask(server.serverPort(), RawHttpConnection::request("/api/v1/domains/beispiel.com"));
    QCOMPARE(response.status, 200);
    const QJsonObject object = objectOf(response);
    QCOMPARE(object.value(u"answer"_s).toString(), answer);
    QVERIFY2(object.value(u"reason"_s).toString().contains(reason), qPrintable(object.value(u"reason"_s).toString()));
    // A reason is present exactly when the answer is "unknown". This is what makes the rows with
    // an empty part strict: "registered" and "free" must come with a null reason.
    QCOMPARE(object.value(u"reason"_s).isNull(), answer != u"unknown"_s);
    QCOMPARE(object.value(u"details"_s).isObject(), answer == u"registered"_s);
    if (answer == u"registered"_s)
        QCOMPARE(object.value(u"details"_s).toObject().value(u"registrar"_s).toString(), u"Beispiel Registrar GmbH"_s);
}

// Many names at once through the API: the registry that refuses a second request in
// flight never gets one, and every name gets its answer.
void TestWebRoutes::strictRegistryGetsNoSecondRequest()
{
    Rig rig;
    rig.use(u"com"_s, Rdap::Domain, Whois::Absent);
    // The fake refuses a second request in flight, and the server's own limit below is set to the
    // same 1. The 20 ms delay makes the six names overlap, so without queueing some would be
    // refused. The timeout of 5 s leaves the last in the queue ample time.
    rig.rdap.strictInFlight = 1;
    rig.rdap.delay = std::chrono::milliseconds(20);
    rig.config.limits.lookupTimeout = std::chrono::seconds(5);
    rig.config.limits.lookupsInFlightPerHost = 1;
    CheckServer server(rig.config);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    // All six requests are sent before the first answer is read. Asking and reading in turn would
    // never bring two names together at the registry, and the test would prove nothing.
    QList<RawHttpConnection*> connections;
    for (int i = 0; i < 6; ++i) {
        connections.append(new RawHttpConnection(server.serverPort()));
        connections.last()->send(RawHttpConnection::request("/api/v1/domains/name" + QByteArray::number(i) + ".com"));
    }
    for (RawHttpConnection* connection : std::as_const(connections)) {
        const std::optional<RawResponse> response = connection->next();
        QVERIFY(response);
        QCOMPARE(objectOf(*response).value(u"answer"_s).toString(), u"registered"_s);
    }
    qDeleteAll(connections);
    QCOMPARE(rig.rdap.refusedRequests(), QStringList());
    // An empty list of refusals is not enough on its own; the highest number in flight shows that
    // the names really went out one after another.
    QCOMPARE(rig.rdap.mostInFlight(), 1);
}

// A client with all its checks open is told when to ask again; another client is not,
// and the first gets its place back with each answer.
void TestWebRoutes::clientBeyondItsShareWaits()
{
    Rig rig;
    rig.use(u"com"_s, Rdap::Domain, Whois::Absent);
    // Held answers keep both checks open for as long as the test needs. The longer timeout matters
    // as well: if the held lookups ran out, their places would come free and their answers would
    // be "unknown".
    rig.rdap.hold = true;
    rig.config.limits.lookupTimeout = std::chrono::seconds(5);
    CheckServer server(rig.config);
    server.setClientChecks(2);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    const quint16 port = server.serverPort();
    RawHttpConnection first(port), second(port);
    first.send(RawHttpConnection::request("/api/v1/domains/eins.com"));
    second.send(RawHttpConnection::request("/api/v1/domains/zwei.com"));
    // Waits until both names have reached the registry. Without this the third request could
    // overtake them on its own connection and take a place itself.
    QTRY_COMPARE(rig.rdap.requests().size(), 2);

    const RawResponse refused = ask(port, RawHttpConnection::request("/api/v1/domains/drei.com"));
    QCOMPARE(refused.status, 429);
    QCOMPARE(refused.headers.value("retry-after"), QByteArray("1"));
    QVERIFY2(objectOf(refused).value(u"error"_s).toString().contains(u"2 Prüfungen offen"_s), refused.body.constData());
    // No name to ask a registry about: answered without a place.
    const RawResponse syntax = ask(port, RawHttpConnection::request("/api/v1/domains/kein%20name.com"));
    QCOMPARE(syntax.status, 400);

    // Comes from another client address, so it is counted against a share of its own, although the
    // first client's two places are still taken.
    RawHttpConnection other(port, client(2));
    other.send(RawHttpConnection::request("/api/v1/domains/vier.com"));
    // Holding ends before the held answers are released, so that requests reaching the fake later,
    // such as the repeated drei.com, are answered at once instead of being kept back.
    rig.rdap.hold = false;
    rig.rdap.release();
    QCOMPARE(objectOf(first.next().value()).value(u"answer"_s).toString(), u"registered"_s);
    QCOMPARE(objectOf(second.next().value()).value(u"answer"_s).toString(), u"registered"_s);
    QCOMPARE(objectOf(other.next().value()).value(u"answer"_s).toString(), u"registered"_s);
    // The name refused before, from the same client: its two answers are in, so there is room and
    // it gets 200.
    const RawResponse again = ask(port, RawHttpConnection::request("/api/v1/domains/drei.com"));
    QCOMPARE(again.status, 200);
}

// A long batch holds a few of its client's places, not all of them: the same client's
// single checks meanwhile are asked, not told to wait, and every name gets its answer.
void TestWebRoutes::batchLeavesItsClientRoom()
{
    Rig rig;
    rig.use(u"com"_s, Rdap::Domain, Whois::Absent);
    rig.rdap.hold = true;
    rig.config.limits.lookupTimeout = std::chrono::seconds(5);
    // Raises the limits per registry well above what this test sends, so that the client's share
    // is the only thing that can hold a name back.
    rig.config.limits.lookupsInFlightPerHost = 100;
    rig.config.limits.startsPerWindow = 1000;
    CheckServer server(rig.config);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    const quint16 port = server.serverPort();
    QByteArray names = R"({"names":[)";
    // Adds "b0.com" without a comma and the other 39 names with one before them, which gives a
    // valid JSON array.
    for (int i = 0; i < 40; ++i)
        names += (i ? ",\"b" : "\"b") + QByteArray::number(i) + ".com\"";
    names += "]}";
    RawHttpConnection batch(port);
    batch.send(RawHttpConnection::post("/api/v1/domains", names));
    // The batch has 40 names, but only its allowed part reaches the registry while answers are
    // held. The rest wait inside the batch until a place comes free.
    QTRY_COMPARE(rig.rdap.inFlight(), ClientShare::mostPerList);
    // Just as many single checks as the client has places left. If the batch took one place more,
    // the last of them would be told to wait, and the total awaited below would not be reached.
    constexpr int singles = CheckServer::defaultClientChecks - ClientShare::mostPerList;
    std::vector<std::unique_ptr<RawHttpConnection>> connections;
    for (int i = 0; i < singles; ++i) {
        connections.push_back(std::make_unique<RawHttpConnection>(port));
        connections.back()->send(RawHttpConnection::request("/api/v1/domains/s" + QByteArray::number(i) + ".com"));
    }
    QTRY_COMPARE(rig.rdap.inFlight(), ClientShare::mostPerList + singles);
    rig.rdap.hold = false;
    rig.rdap.release();
    for (const std::unique_ptr<RawHttpConnection>& connection : connections) {
        const std::optional<RawResponse> response = connection->next();
        QVERIFY(response);
        QCOMPARE(response->status, 200);
        QCOMPARE(objectOf(*response).value(u"answer"_s).toString(), u"registered"_s);
    }
    // The batch answers in one piece once its last name is done, so it is read after the singles.
    // Its 40 objects show that the names which had to wait were asked too.
    const std::optional<RawResponse> answers = batch.next();
    QVERIFY(answers);
    const QJsonArray objects = QJsonDocument::fromJson(answers->body).array();
    QCOMPARE(objects.size(), 40);
    for (const QJsonValue& object : objects)
        QCOMPARE(object[u"answer"_s], u"registered"_s);
}

void TestWebRoutes::batch_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("extraHeaders");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("error");

    // The loop runs from 0 to 1000 inclusive, which is 1001 names, one above the limit. The
    // closing brackets are added in the row that uses it.
    QByteArray thousandAndOne = R"({"names":[)";
    for (int i = 0; i <= 1000; ++i)
        thousandAndOne += (i ? ",\"" : "\"") + QByteArray::number(i) + ".de\"";
    // Invalid and unsupported names do not fail the batch: the status stays 200 and each entry
    // carries its own answer in its own place. The comma in "a,b.de" does not split the entry,
    // because the JSON array alone separates names.
    QTest::newRow("each entry as it is, in order")
        << QByteArray(R"({"names":["frei.de","M\u00fcller.de","a,b.de","x.xyz"]})") << QByteArray() << 200
        << QStringList{u"frei.de free"_s, u"Müller.de registered"_s, u"a,b.de invalid"_s, u"x.xyz unsupported"_s}
        << "";
    QTest::newRow("none") << QByteArray(R"({"names":[]})") << QByteArray() << 200 << QStringList() << "";
    QTest::newRow("no names") << QByteArray(R"(["frei.de"])") << QByteArray() << 400 << QStringList()
                              << "Erwartet wird";
    QTest::newRow("a name that is no text") << QByteArray(R"({"names":[1]})") << QByteArray() << 400
                                            << QStringList() << "Erwartet wird";
    QTest::newRow("too many") << thousandAndOne + "]}" << QByteArray() << 413 << QStringList()
                              << "Auf einmal werden höchstens 1000 Namen geprüft, nicht 1001.";
    // Browsers set Sec-Fetch-Site themselves. A request marked as cross-site is turned away with
    // 403 before its name, fine in itself, gets an answer.
    QTest::newRow("from another site") << QByteArray(R"({"names":["frei.de"]})")
                                       << QByteArray("Sec-Fetch-Site: cross-site\r\n") << 403 << QStringList()
                                       << "Von einer Seite einer anderen Website";
}

void TestWebRoutes::batch()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, extraHeaders);
    QFETCH(int, status);
    QFETCH(QStringList, answers);
    QFETCH(QString, error);
    OfflineRig rig;
    QVERIFY(rig.listening);
    const RawResponse response = post(rig.server.serverPort(), "/api/v1/domains", body,
                                      extraHeaders + "Content-Type: application/json\r\n");
    QCOMPARE(response.status, status);
    verifyPageHeaders(response);
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    if (status != 200) {
        QVERIFY2(document.object().value(u"error"_s).toString().startsWith(error), response.body.constData());
        return;
    }
    // Joins name and answer into one text per entry, for example "a,b.de invalid", so a single
    // comparison covers order, number, spelling and answer.
    QStringList told;
    for (const QJsonValue& value : document.array())
        told.append(value[u"name"_s].toString() + u' ' + value[u"answer"_s].toString());
    QCOMPARE(told, answers);
}

void TestWebRoutes::lists_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("extraHeaders");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("error");

    QStringList wildcard;
    for (const char* suffix : {"de", "com", "net", "org", "info", "biz", "ws", "us", "ag", "as"})
        wildcard.append(u"mein.%1"_s.arg(QLatin1StringView(suffix)));
    // 990 plain names leave room for exactly one wildcard: 990 + 10 = 1000 is accepted, and with
    // x.de in front it is 1001 and refused. The limit thus counts names after expansion, not
    // lines.
    QByteArray thousand;
    for (int i = 0; i < 990; ++i)
        thousand += "n" + QByteArray::number(i) + ".de\n";
    // Commas and line ends both separate names, surrounding blanks and quotes are dropped, and the
    // empty entries left by ",," and the blank line vanish.
    QTest::newRow("lines, commas, quotes, blanks")
        << QByteArray("a.de\r\n  \"b.com\" , c.net,,\n\n") << QByteArray() << 200
        << QStringList{u"a.de"_s, u"b.com"_s, u"c.net"_s} << "";
    QTest::newRow("wildcard") << QByteArray("mein.*") << QByteArray() << 200 << wildcard << "";
    QTest::newRow("umlauts") << QByteArray("m\xc3\xbcller.de") << QByteArray() << 200 << QStringList{u"müller.de"_s}
                             << "";
    QTest::newRow("empty") << QByteArray() << QByteArray() << 200 << QStringList() << "";
    QTest::newRow("a thousand") << thousand + "mein.*" << QByteArray() << 200
                                << QStringList() << "";
    QTest::newRow("one more") << thousand + "x.de\nmein.*" << QByteArray() << 413 << QStringList()
                              << "Die Liste steht für 1.001 Namen (jedes name.* für 10); auf einmal werden höchstens "
                                 "1.000 geprüft. Bitte in Teilen prüfen.";
    QTest::newRow("from another site") << QByteArray("a.de") << QByteArray("Sec-Fetch-Site: cross-site\r\n") << 403
                                       << QStringList() << "Von einer Seite einer anderen Website";
}

void TestWebRoutes::lists()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, extraHeaders);
    QFETCH(int, status);
    QFETCH(QStringList, names);
    QFETCH(QString, error);
    OfflineRig rig;
    QVERIFY(rig.listening);
    const RawResponse response = post(rig.server.serverPort(), "/api/v1/lists", body, extraHeaders);
    QCOMPARE(response.status, status);
    verifyPageHeaders(response);
    const QJsonObject object = objectOf(response);
    QVERIFY2(error.isEmpty() ? !object.contains(u"error"_s) : object.value(u"error"_s).toString().startsWith(error),
             response.body.constData());
    // Rows without expected names skip this comparison. For "a thousand" the number of names is
    // checked below instead, as writing them all out would tell no more.
    if (status == 200 && !names.isEmpty())
        QCOMPARE(object.value(u"names"_s).toVariant().toStringList(), names);
    if (QTest::currentDataTag() == QByteArrayView("a thousand"))
        QCOMPARE(object.value(u"names"_s).toArray().size(), 1000);
}

void TestWebRoutes::form_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("extraHeaders");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArrayList>("parts");

    QByteArray tooMany = "namen=";
    for (int i = 0; i < 1001; ++i)
        tooMany += "n" + QByteArray::number(i) + ".de%0D%0A";
    // The last name, a+b%22.de, decodes to a space and a quote and must come back as a b&quot;.de.
    // The summary counts all four entries, the two invalid ones included, and one of them as free.
    QTest::newRow("answers in order, escaped")
        << QByteArray("namen=frei.de%0D%0AM%C3%BCller.de%0D%0A%3Cscript%3Ealert(1)%3C%2Fscript%3E.de%0D%0A"
                      "a+b%22.de")
        << QByteArray() << 200
        << QByteArrayList{"<p id=\"summary\">4 Namen geprüft, davon 1 frei.</p>",
                          "<tr class=\"free\"><td>frei.de</td><td>Ist noch verfügbar!</td><td>file</td></tr>\n"
                          "<tr class=\"registered\"><td>Müller.de</td><td>Ist schon vergeben...</td><td>file</td></tr>\n"
                          "<tr class=\"invalid\"><td>&lt;script&gt;alert(1)&lt;/script&gt;.de</td>",
                          "<td>a b&quot;.de</td>", "<link rel=\"stylesheet\" href=\"/avelin.css\">"};
    QTest::newRow("too many") << tooMany << QByteArray() << 413
                              << QByteArrayList{"Die Liste steht für 1.001 Namen"};
    // The plus decodes to a space, so only blanks and a line end remain. The form answers 400 to
    // that, unlike the list route above, which returns 200 for an empty body.
    QTest::newRow("empty") << QByteArray("namen=+%0D%0A") << QByteArray() << 400
                           << QByteArrayList{"Die Liste ist leer"};
    QTest::newRow("from another site") << QByteArray("namen=a.de") << QByteArray("Sec-Fetch-Site: cross-site\r\n")
                                       << 403 << QByteArrayList{"anderen Website"};
}

void TestWebRoutes::form()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, extraHeaders);
    QFETCH(int, status);
    QFETCH(QByteArrayList, parts);
    OfflineRig rig;
    QVERIFY(rig.listening);
    const RawResponse response = post(rig.server.serverPort(), "/pruefen", body,
                                      extraHeaders + "Content-Type: application/x-www-form-urlencoded\r\n");
    QCOMPARE(response.status, status);
    QCOMPARE(response.headers.value("content-type"), QByteArray("text/html; charset=utf-8"));
    verifyPageHeaders(response);
    // The page must work without script, so the tag may not occur at all. For the row with
    // <script> in a name this also shows that the name was escaped wherever it appears.
    QVERIFY2(!response.body.contains("<script"), response.body.constData());
    for (const QByteArray& part : parts)
        QVERIFY2(response.body.contains(part), response.body.constData());
}

// A registry that does not answer in the time for a page: the page comes with the
// answers in, the rest listed as unchecked, and no name is asked for it afterwards but
// those it had asked already.
void TestWebRoutes::formListsWhatItCouldAsk()
{
    Rig rig;
    rig.use(u"com"_s, Rdap::Domain, Whois::Absent);
    // With one lookup at a time and 150 ms for each, the six names under .com need at least 900
    // ms, while the page gets 400 ms. The first is in by then and the sixth cannot be. The lookup
    // timeout is far longer, so it is the page's time that ends the wait.
    rig.config.limits.lookupTimeout = std::chrono::seconds(5);
    rig.config.limits.lookupsInFlightPerHost = 1;
    rig.rdap.delay = std::chrono::milliseconds(150);
    // Each of these objects refers to ones declared before it, so the order also keeps the
    // registry and the share alive until the form check is gone.
    LiveRegistry registry(rig.config);
    EntryCheck check(registry, rig.config.metrics, rig.config.suffixes);
    ClientShare share(16);
    FormCheck form(check, share);
    form.timeForAPage = std::chrono::milliseconds(400);
    HttpRequest request;
    request.method = "POST";
    request.peer = oneClient;
    request.body = "namen=kein+name.de%0D%0Aa.com%0D%0Ab.com%0D%0Ac.com%0D%0Ad.com%0D%0Ae.com%0D%0Af.com";
    std::optional<HttpResponse> page;
    form.serve(request, [&page](HttpResponse response) { page = std::move(response); });
    QTRY_VERIFY(page);
    QCOMPARE(page->status, 200);
    QVERIFY2(page->body.contains("weitere blieben ungeprüft"), page->body.constData());
    // An invalid name needs no registry, so it has its row however slow the registry is.
    QVERIFY(page->body.contains("<td>kein name.de</td>"));
    QVERIFY(page->body.contains("<td>a.com</td><td>Ist schon vergeben...</td>"));
    QVERIFY(!page->body.contains("<td>f.com</td>"));
    // Counts what was asked when the page came, then waits long enough for further lookups to
    // start. Names already handed over may still go out, but the growth must stay below the number
    // the form has open at once.
    const qsizetype asked = rig.rdap.requests().size();
    QTest::qWait(400);
    QVERIFY(rig.rdap.requests().size() < asked + form.namesAtOnce);
}

// Names queued behind a registry that takes its time when the service stops: every
// request read gets its answer and its line in the access log, each name its registry's
// answer where that comes within the drain time and "cannot tell" because the service
// stops otherwise, a batch's and a form's names among them.
void TestWebRoutes::stopAnswersEveryRequestRead()
{
    Rig rig;
    // One answer every 300 ms against 20 names makes a queue of about 6 s, while stop() below
    // allows 1 s. Some names are therefore answered and most are still waiting when the time is
    // up.
    rig.answerOneAtATime(300ms);
    LoggedServer logged(rig.config);
    QVERIFY(logged.listening);
    CheckServer& server = logged.server;
    QSignalSpy stopped(&server, &CheckServer::stopped);
    const quint16 port = server.serverPort();
    constexpr int gets = 12;
    std::vector<std::unique_ptr<RawHttpConnection>> domains;
    for (int i = 0; i < gets; ++i) {
        // Spreads the twelve requests over three client addresses, four each, and the batch and
        // the form use two more, so no client runs into its share.
        domains.push_back(std::make_unique<RawHttpConnection>(port, client(1 + i % 3)));
        domains.back()->send(RawHttpConnection::request("/api/v1/domains/name" + QByteArray::number(i) + ".com"));
    }
    const QByteArray names = R"({"names":["b0.com","b1.com","b2.com","b3.com","b4.com"]})";
    RawHttpConnection batch(port, client(4));
    batch.send(RawHttpConnection::post("/api/v1/domains", names));
    RawHttpConnection form(port, client(5));
    form.send(RawHttpConnection::post("/pruefen", "namen=f0.com%0D%0Af1.com%0D%0Af2.com"));
    // Stops only once all 20 names, 12 + 5 + 3, are counted as under way. A request not yet read
    // when the service stops has no claim to an answer, and the totals below would not add up.
    QTRY_COMPARE(server.checksUnderWay(), gets + 5 + 3);

    server.stop(1s);

    int registered = 0;
    int stopping = 0;
    // Adds each comparison as 0 or 1. An "unknown" with a different reason, a timeout for
    // instance, counts as neither and so shows up as a gap in the sum.
    const auto count = [&](const QJsonObject& object) {
        registered += object.value(u"answer"_s) == u"registered"_s;
        stopping += object.value(u"answer"_s) == u"unknown"_s && object.value(u"reason"_s) == u"Dienst wird beendet"_s;
    };
    for (const std::unique_ptr<RawHttpConnection>& connection : domains) {
        const std::optional<RawResponse> response = connection->next();
        QVERIFY(response);
        QCOMPARE(response->status, 200);
        count(objectOf(*response));
    }
    const std::optional<RawResponse> batchAnswer = batch.next();
    QVERIFY(batchAnswer);
    const QJsonArray batchObjects = QJsonDocument::fromJson(batchAnswer->body).array();
    QCOMPARE(batchObjects.size(), 5);
    for (const QJsonValue& object : batchObjects)
        count(object.toObject());
    const std::optional<RawResponse> page = form.next();
    QVERIFY(page);
    QCOMPARE(page->body.count("<tr class=\""), 3);
    registered += page->body.count("<td>Ist schon vergeben...</td>");
    stopping += page->body.count("Grund: Dienst wird beendet</td>");
    // Both outcomes must occur: without an answered name the drain time was not used, without a
    // stopped one the queue was never cut off.
    QVERIFY2(registered > 0 && stopping > 0, qPrintable(u"%1, %2"_s.arg(registered).arg(stopping)));
    QCOMPARE(registered + stopping, gets + 5 + 3);
    // The signal may have come already, because reading the answers runs the event loop. Waiting
    // for a further one would then time out, so the count is looked at first.
    QVERIFY(stopped.count() == 1 || stopped.wait());
    QCOMPARE(server.checksUnderWay(), 0);
    // The access log has one line per request, not per name: twelve single checks, one batch and
    // one form make 14.
    QCOMPARE(logged.loggedLines(), gets + 2);
}

void TestWebRoutes::pageFiles_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("part");

    QTest::newRow("page") << QByteArray("/") << 200 << QByteArray("text/html; charset=utf-8")
                          << QByteArray("<form id=\"pruefung\" action=\"/pruefen\" method=\"post\">");
    QTest::newRow("style") << QByteArray("/avelin.css") << 200 << QByteArray("text/css; charset=utf-8")
                           << QByteArray("@media");
    QTest::newRow("script") << QByteArray("/avelin.js") << 200 << QByteArray("text/javascript; charset=utf-8")
                            << QByteArray("import {ListChecks} from './checks.js';");
    QTest::newRow("its checks") << QByteArray("/checks.js") << 200 << QByteArray("text/javascript; charset=utf-8")
                                << QByteArray("export class ListChecks");
    QTest::newRow("API reference") << QByteArray("/api/") << 200 << QByteArray("text/html; charset=utf-8")
                                   << QByteArray("GET /api/v1/domains/NAME");
    QTest::newRow("the window's pages stay") << QByteArray("/avelin/free.htm") << 200
                                             << QByteArray("text/html; charset=utf-8")
                                             << QByteArray("Ist noch verfügbar!");
    QTest::newRow("no such file") << QByteArray("/index.html") << 404 << QByteArray("text/plain; charset=utf-8")
                                  << QByteArray("Diese Seite gibt es nicht.");
}

void TestWebRoutes::pageFiles()
{
    QFETCH(QByteArray, path);
    QFETCH(int, status);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, part);
    OfflineRig rig;
    QVERIFY(rig.listening);
    // Looked at before any page is asked for, so that a failure the server reports shows with its
    // own text and not as an unexpected status later.
    QCOMPARE(rig.server.pageFailure(), QString());
    const RawResponse response = ask(rig.server.serverPort(), RawHttpConnection::request(path));
    QCOMPARE(response.status, status);
    QCOMPARE(response.headers.value("content-type"), type);
    QVERIFY2(response.body.contains(part), response.body.constData());
    // The pages under /avelin/ and the 404 answer are left out of the header check, so this test
    // says nothing about their headers.
    if (status == 200 && !path.startsWith("/avelin/"))
        verifyPageHeaders(response);
}

// name.* stands for the name under the server's own suffixes, the window's ten unless
// --suffixes names others, and every text that says so names them.
void TestWebRoutes::wildcardIsTheServersOwn_data()
{
    QTest::addColumn<QString>("suffixes");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("words");

    QTest::newRow("the ten") << QString() << QStringList{u"mein.de"_s, u"mein.com"_s, u"mein.net"_s, u"mein.org"_s,
                                                        u"mein.info"_s, u"mein.biz"_s, u"mein.ws"_s, u"mein.us"_s,
                                                        u"mein.ag"_s, u"mein.as"_s}
                             << "unter den Endungen .de, .com, .net, .org, .info, .biz, .ws, .us, .ag und .as";
    // "all" gives no list a wildcard could be spread over, so name.* falls back to the same ten
    // names as without the option.
    QTest::newRow("every suffix: still the ten") << u"all"_s << QStringList{u"mein.de"_s, u"mein.com"_s, u"mein.net"_s,
                                                                           u"mein.org"_s, u"mein.info"_s, u"mein.biz"_s,
                                                                           u"mein.ws"_s, u"mein.us"_s, u"mein.ag"_s,
                                                                           u"mein.as"_s}
                                                 << "unter den Endungen .de, .com, .net, .org, .info, .biz, .ws, .us, .ag und .as";
    // The names keep the suffix as it was given, xn--p1ai, while the text for people shows it as
    // .рф and puts "und" before the last one.
    QTest::newRow("a list") << u"de,eu,co.uk,xn--p1ai"_s
                            << QStringList{u"mein.de"_s, u"mein.eu"_s, u"mein.co.uk"_s, u"mein.xn--p1ai"_s}
                            << "unter den Endungen .de, .eu, .co.uk und .рф";
    QTest::newRow("one") << u"eu"_s << QStringList{u"mein.eu"_s} << "unter der Endung .eu";
}

void TestWebRoutes::wildcardIsTheServersOwn()
{
    QFETCH(QString, suffixes);
    QFETCH(QStringList, names);
    QFETCH(QString, words);
    RegistryConfig config{QFINDTESTDATA("../data/registered.txt"), {}, {}, {}};
    if (!suffixes.isEmpty()) {
        Result<SuffixChoice> choice = SuffixChoice::parse(suffixes, config.data);
        QVERIFY2(choice, qPrintable(choice.reason()));
        config.suffixes = *choice;
    }
    CheckServer server(config);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    const quint16 port = server.serverPort();

    const RawResponse listed = post(port, "/api/v1/lists", "mein.*");
    QCOMPARE(objectOf(listed).value(u"names"_s).toVariant().toStringList(), names);
    // A single check does not expand the wildcard. It explains in its reason what name.* stands
    // for, with the same suffixes the list route has just used.
    const RawResponse wildcard = ask(port, RawHttpConnection::request("/api/v1/domains/mein.*"));
    QCOMPARE(objectOf(wildcard).value(u"reason"_s).toString(),
             u"name.* steht für den Namen %1; jeder wird für sich gefragt"_s.arg(words));
    for (const QByteArray path : {"/", "/api/"}) {
        // Collapses line breaks and indentation, so the phrase is found even where the page wraps
        // it. The search for "{{" makes sure that no placeholder was left unfilled.
        const QString page = QString::fromUtf8(ask(port, RawHttpConnection::request(path)).body).simplified();
        QVERIFY2(page.contains(u"für den Namen "_s + words) && !page.contains(u"{{"_s), qPrintable(page));
    }
}

QTEST_GUILESS_MAIN(TestWebRoutes)
#include "tst_webroutes.moc"

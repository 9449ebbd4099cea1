/*
 * Starts a check server on fake registries, sends it raw HTTP requests and compares what it says
 * of itself at /metrics and /healthz with what was asked. The server tests follow one order: make
 * a Rig, set the fakes' behaviour and the limits, build the CheckServer from that config, listen
 * on a free loopback port, then send. Metrics are fetched over a connection of their own and
 * searched as text by value(), and promtool judges the format. One test needs no server: it writes
 * a single family with PrometheusText and compares the lines.
 */
#include "service/CheckServer.h"
#include "service/monitoring/PrometheusText.h"
#include "tests/service/NoRegistry.h"
#include "tests/service/FakeRdapServer.h"
#include "tests/service/RawHttpConnection.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace std::chrono_literals;
using Rdap = FakeRdapServer::Behaviour;

namespace {

// What promtool, Prometheus' own checker, says of the text; empty when it finds nothing.
QString promtoolFindings(const QByteArray& text)
{
    // The text goes to promtool's standard input. Closing the write channel marks the end of it;
    // without that promtool would go on reading and the wait would run into its 30 s limit.
    // waitForFinished() is also false when the program could not be started, so a missing promtool
    // shows up as a finding and not as a pass.
    QProcess promtool;
    promtool.start(QStringLiteral(PROMTOOL), {QStringLiteral("check"), QStringLiteral("metrics")});
    promtool.write(text);
    promtool.closeWriteChannel();
    if (!promtool.waitForFinished())
        return QStringLiteral("promtool did not finish");
    const QString findings = QString::fromUtf8(promtool.readAllStandardOutput() + promtool.readAllStandardError());
    // Exit code 0 is not enough: a remark printed along with it counts as a finding too.
    return promtool.exitCode() == 0 && findings.trimmed().isEmpty() ? QString() : findings;
}

// A sample's value by its name and labels as written ("name{a=\"b\"}"); -1 when absent.
double value(const QByteArray& text, const QByteArray& sample)
{
    // The space after the sample makes the match a whole one: "avelin_redis_up" finds neither a
    // longer name nor one with labels, nor the "# HELP" line. For "x_total{host=\"h\"} 0.125" the
    // rest behind the space is "0.125". Labels are compared as text, so callers must write them in
    // the order the server does. The -1 keeps an absent sample apart from one that stands at 0.
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith(sample + ' '))
            return line.sliced(sample.size() + 1).toDouble();
    }
    return -1;
}

// A server on fake registries: .de at one, .com at another; no WHOIS, nothing else.
struct Rig
{
    // Leaves server empty on purpose: a test still changes behaviours and limits, and only then
    // builds the CheckServer from config.
    Rig()
    {
        askNoRegistry(config);
        config.rdapOverrides.insert(QStringLiteral("de"), de.base());
        config.rdapOverrides.insert(QStringLiteral("com"), com.base());
        config.limits.lookupTimeout = 2s;
    }

    QByteArray host(const FakeRdapServer& rdap) const
    {
        return "127.0.0.1:" + QByteArray::number(rdap.base().port());
    }

    // Needs server to be set and listening. The connection is a new one for each call, so the
    // metrics can be read while the test's own connection still waits for answers; it counts as
    // open itself. Without a reply, or with a status other than 200, the text is empty and value()
    // then gives -1 for any sample.
    QByteArray metrics()
    {
        RawHttpConnection connection(server->serverPort());
        connection.send(RawHttpConnection::request("/metrics"));
        const std::optional<RawResponse> response = connection.next();
        return response && response->status == 200 ? response->body : QByteArray();
    }

    FakeRdapServer de;
    FakeRdapServer com;
    RegistryConfig config;
    // Declared last and so destroyed first, while the config and the two fakes it talks to still
    // exist.
    std::unique_ptr<CheckServer> server;
};

} // namespace

// Qt Test calls each slot by itself, once per row where a _data slot of the same name exists.
// Every server test has its own Rig, so what one counts does not show in another.
class TestServiceMetrics : public QObject
{
    Q_OBJECT

private slots:
    void textFollowsTheFormat_data();
    void textFollowsTheFormat();
    void countsChecksAndLookups();
    void countsChecksWaiting();
    void showsTheAnswerCache();
    void healthAndMetricsAreNoChecks_data();
    void healthAndMetricsAreNoChecks();
    void healthSaysRedisIsGone();
};

// Label values and help as a registry host or a future label might bring them.
void TestServiceMetrics::textFollowsTheFormat_data()
{
    QTest::addColumn<QByteArray>("labelValue");
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("plain") << QByteArray("rdap.denic.de:443") << 3.0
                           << QByteArray(R"(x_total{host="rdap.denic.de:443"} 3)");
    // Raw literals, to be read as they stand: the value a"b\c has one quote and one backslash, and
    // each gets a backslash in front.
    QTest::newRow("quote and backslash") << QByteArray(R"(a"b\c)") << 1.0
                                         << QByteArray(R"(x_total{host="a\"b\\c"} 1)");
    // The label holds a real line feed, while the raw literal expects a backslash and the letter
    // n. A line feed left as it is would split the sample in two.
    QTest::newRow("line end") << QByteArray("a\nb") << 1.0 << QByteArray(R"(x_total{host="a\nb"} 1)");
    // Bytes beyond ASCII pass through unescaped. No raw literal here, as \xC3\xBC has to become
    // the two bytes of the ü.
    QTest::newRow("UTF-8") << QByteArray("m\xC3\xBCller") << 1.0 << QByteArray("x_total{host=\"m\xC3\xBCller\"} 1");
    QTest::newRow("fraction") << QByteArray("h") << 0.125 << QByteArray(R"(x_total{host="h"} 0.125)");
    QTest::newRow("huge") << QByteArray("h") << 1e300 << QByteArray(R"(x_total{host="h"} 1e+300)");
}

void TestServiceMetrics::textFollowsTheFormat()
{
    QFETCH(QByteArray, labelValue);
    QFETCH(double, value);
    QFETCH(QByteArray, written);
    PrometheusText text;
    // One backslash and one line feed, unlike in the raw literal expected below. Were the line
    // feed written as it is, the TYPE line would no longer be at index 1. The name ends in _total
    // because promtool objects to a counter without it.
    text.family("x_total", PrometheusText::Type::Counter, "Help with a \\ and a\nline end.");
    text.sample("x_total", {{"host", labelValue}}, value);
    // value() on the list gives an empty array for a missing index, so too few lines fail the
    // comparison instead of stopping the program.
    const QByteArrayList lines = text.text().split('\n');
    QCOMPARE(lines.value(0), QByteArray(R"(# HELP x_total Help with a \\ and a\nline end.)"));
    QCOMPARE(lines.value(1), QByteArray("# TYPE x_total counter"));
    QCOMPARE(lines.value(2), written);
    QCOMPARE(promtoolFindings(text.text()), QString());
}

// Registered from one host; a 429 from the other, which the service then leaves alone.
void TestServiceMetrics::countsChecksAndLookups()
{
    Rig rig;
    rig.de.behaviour = Rdap::Domain;
    rig.com.behaviour = Rdap::TooManyRequests;
    rig.server = std::make_unique<CheckServer>(rig.config);
    QVERIFY(rig.server->listen(QHostAddress::LocalHost, 0));
    RawHttpConnection connection(rig.server->serverPort());
    // One after the other: asked at once, they would share one question.
    for (const QByteArray name : {"vergeben.de", "vergeben.de", "frei.com", "frei.com", "kein_name.de"}) {
        connection.send(RawHttpConnection::check(name));
        QVERIFY(connection.next());
    }

    const QByteArray text = rig.metrics();
    QCOMPARE(promtoolFindings(text), QString());
    // The first vergeben.de is answered by RDAP, the second from the cache. frei.com stays
    // unknown, which is not kept, so both of its checks count under rdap. The underscore makes
    // kein_name.de a syntax error, answered without any source. That is 1 + 1 + 2 + 1 for the five
    // checks.
    QCOMPARE(value(text, R"(avelin_checks_total{answer="registered",result="registered",source="rdap"})"), 1.0);
    QCOMPARE(value(text, R"(avelin_checks_total{answer="registered",result="registered",source="cache"})"), 1.0);
    QCOMPARE(value(text, R"(avelin_checks_total{answer="unknown",result="unknown",source="rdap"})"), 2.0);
    QCOMPARE(value(text, R"(avelin_checks_total{answer="syntax",result="invalid",source="none"})"), 1.0);
    const QByteArray de = rig.host(rig.de);
    const QByteArray com = rig.host(rig.com);
    // The raw literals break off inside the label's quotes: the first ends with the opening quote,
    // the next begins with the closing one, and the host goes between them.
    QCOMPARE(value(text, R"(avelin_registry_lookups_total{host=")" + de + R"(",outcome="registered"})"), 1.0);
    QCOMPARE(value(text, R"(avelin_registry_lookups_total{host=")" + com + R"(",outcome="unknown"})"), 1.0);
    // The second check for .com finds the host left alone: its lookup never starts.
    QCOMPARE(value(text, R"(avelin_registry_lookups_total{host=")" + com + R"(",outcome="not_started"})"), 1.0);
    // Two checks for vergeben.de but one lookup, as the cache answered the second. Histogram
    // buckets are cumulative, so the +Inf bucket must equal the count.
    QCOMPARE(value(text, R"(avelin_registry_lookup_duration_seconds_count{host=")" + de + R"("})"), 1.0);
    QCOMPARE(value(text, R"(avelin_registry_lookup_duration_seconds_bucket{host=")" + de + R"(",le="+Inf"})"), 1.0);
    QCOMPARE(value(text, R"(avelin_registry_throttled_total{host=")" + com + R"("})"), 1.0);
    // 0 and not -1: the host has its sample even though it never throttled.
    QCOMPARE(value(text, R"(avelin_registry_throttled_total{host=")" + de + R"("})"), 0.0);
    QVERIFY(value(text, R"(avelin_registry_backoffs_total{host=")" + com + R"("})") >= 1.0);
    QCOMPARE(value(text, R"(avelin_registry_checks_waiting{host=")" + de + R"("})"), 0.0);
    // This connection and the one asking for the metrics.
    QCOMPARE(value(text, "avelin_http_connections_open"), 2.0);
    // Nobody called setRedisUp() here, so the sample is absent. A 0 would say that Redis is gone.
    QCOMPARE(value(text, "avelin_redis_up"), -1.0);
}

// Its size within the limit, and what it dropped to stay there.
void TestServiceMetrics::showsTheAnswerCache()
{
    Rig rig;
    rig.de.behaviour = Rdap::Domain;
    rig.config.limits.cacheEntries = 2;
    rig.server = std::make_unique<CheckServer>(rig.config);
    QVERIFY(rig.server->listen(QHostAddress::LocalHost, 0));
    RawHttpConnection connection(rig.server->serverPort());
    for (const QByteArray name : {"eins.de", "zwei.de", "drei.de", "eins.de"}) {
        connection.send(RawHttpConnection::check(name));
        QVERIFY(connection.next());
    }

    const QByteArray text = rig.metrics();
    QCOMPARE(promtoolFindings(text), QString());
    QCOMPARE(value(text, "avelin_answer_cache_entries"), 2.0);
    QCOMPARE(value(text, "avelin_answer_cache_limit"), 2.0);
    // eins.de went for drei.de, and zwei.de for eins.de asked again.
    QCOMPARE(value(text, "avelin_answer_cache_dropped_total"), 2.0);
    QCOMPARE(value(text, R"(avelin_checks_total{answer="registered",source="cache"})"), -1.0);
}

// One lookup at a time at the host: the others wait, and the gauge says how many.
void TestServiceMetrics::countsChecksWaiting()
{
    Rig rig;
    rig.de.behaviour = Rdap::Domain;
    // The fake keeps its answers back until release(), which holds the first lookup open while the
    // gauge is read.
    rig.de.hold = true;
    rig.config.limits.lookupsInFlightPerHost = 1;
    rig.server = std::make_unique<CheckServer>(rig.config);
    QVERIFY(rig.server->listen(QHostAddress::LocalHost, 0));
    RawHttpConnection connection(rig.server->serverPort());
    // All three requests go out in one write without waiting for replies. The names differ, as
    // equal ones would share a question and not queue.
    connection.send(RawHttpConnection::check("a.de") + RawHttpConnection::check("b.de")
                    + RawHttpConnection::check("c.de"));
    QTRY_COMPARE(rig.de.inFlight(), 1);
    const QByteArray waiting = R"(avelin_registry_checks_waiting{host=")" + rig.host(rig.de) + R"("})";
    // Three checks less the one in flight leaves 2.
    QCOMPARE(value(rig.metrics(), waiting), 2.0);
    for (int i = 0; i < 3; ++i) {
        // Each answer makes room for the next lookup, which must have reached the fake before it
        // can be released. Hence the wait at the start of each round.
        QTRY_COMPARE(rig.de.inFlight(), 1);
        rig.de.release();
        QVERIFY(connection.next());
    }
    QCOMPARE(value(rig.metrics(), waiting), 0.0);
}

void TestServiceMetrics::healthAndMetricsAreNoChecks_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body"); // the start of it

    const QByteArray plain("text/plain; charset=utf-8");
    const QByteArray metrics(PrometheusText::contentType.data(), PrometheusText::contentType.size());
    QTest::newRow("health") << QByteArray("GET") << QByteArray("/healthz") << plain << QByteArray("bereit\n");
    // The path decides, not the query: a domain given here must not turn the request into a check.
    QTest::newRow("health with a domain") << QByteArray("GET") << QByteArray("/healthz?domain=frei.de") << plain
                                          << QByteArray("bereit\n");
    // HEAD brings the headers of a GET and no body. Any body starts with an empty array, so this
    // row tests status and headers only.
    QTest::newRow("health, HEAD") << QByteArray("HEAD") << QByteArray("/healthz") << plain << QByteArray();
    QTest::newRow("metrics") << QByteArray("GET") << QByteArray("/metrics") << metrics
                             << QByteArray("# HELP avelin_checks_total ");
    QTest::newRow("metrics with a domain") << QByteArray("GET") << QByteArray("/metrics?domain=frei.de")
                                           << metrics << QByteArray("# HELP avelin_checks_total ");
}

// Answered as themselves, never kept by a cache, and not counted as checks.
void TestServiceMetrics::healthAndMetricsAreNoChecks()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    Rig rig;
    rig.server = std::make_unique<CheckServer>(rig.config);
    QVERIFY(rig.server->listen(QHostAddress::LocalHost, 0));
    RawHttpConnection connection(rig.server->serverPort());
    connection.send(RawHttpConnection::request(target, {}, method));
    // The argument says whether a body is to be expected. After HEAD none follows, whatever length
    // the headers name.
    const std::optional<RawResponse> response = connection.next(method != "HEAD");
    QVERIFY(response);
    QCOMPARE(response->status, 200);
    QCOMPARE(response->headers.value("content-type"), contentType);
    QCOMPARE(response->headers.value("cache-control"), QByteArray("no-store"));
    QVERIFY2(response->body.startsWith(body), response->body.constData());
    // With the brace this matches samples only: the HELP and TYPE lines carry the same name
    // followed by a space, and are there even when nothing was counted.
    QVERIFY(!rig.metrics().contains("avelin_checks_total{"));
    QVERIFY(rig.de.requests().isEmpty());
}

// The service still answers without Redis, from this instance's own answers: healthy,
// and the body says since when.
void TestServiceMetrics::healthSaysRedisIsGone()
{
    Rig rig;
    // The server shares this metrics object with the config, so a change made here after the start
    // shows in its next answer. That is how the test takes Redis away without having one.
    rig.config.metrics->setRedisUp(true);
    rig.server = std::make_unique<CheckServer>(rig.config);
    QVERIFY(rig.server->listen(QHostAddress::LocalHost, 0));
    RawHttpConnection connection(rig.server->serverPort());
    connection.send(RawHttpConnection::request("/healthz"));
    std::optional<RawResponse> response = connection.next();
    QVERIFY(response);
    QCOMPARE(response->body, QByteArray("bereit\n"));
    QCOMPARE(value(rig.metrics(), "avelin_redis_up"), 1.0);

    rig.config.metrics->setRedisUp(false);
    connection.send(RawHttpConnection::request("/healthz"));
    response = connection.next();
    QVERIFY(response);
    QCOMPARE(response->status, 200);
    // Anchored at the start only. The time is matched by its shape, as in 2027-01-02T00:00:00Z,
    // because the moment differs with each run, and the text after the semicolon is left open.
    const QRegularExpression gone(QStringLiteral("^bereit ohne Redis: seit \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ "
                                                 "nicht erreichbar; "));
    QVERIFY2(gone.match(QString::fromUtf8(response->body)).hasMatch(), response->body.constData());
    QCOMPARE(value(rig.metrics(), "avelin_redis_up"), 0.0);
}

QTEST_GUILESS_MAIN(TestServiceMetrics)
#include "tst_servicemetrics.moc"

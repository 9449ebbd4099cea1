/*
 * Checks the German reason text that goes with an unknown answer, first on LiveRegistry's callback
 * and then in the HTTP header CheckServer sends. Each test sets up a Rig of fake RDAP and WHOIS
 * servers, builds the registry or server from its config, asks for a name and waits in the event
 * loop for the reply. The table-driven test covers the single failures, and two more cover holding
 * back by throttling and by waiting for a turn. Expected texts are built from the fakes' actual
 * addresses, because the ports are known only at run time.
 */
#include "contract/AnswerReason.h"
#include "service/CheckServer.h"
#include "service/registry/DomainName.h"
#include "service/registry/LiveRegistry.h"
#include "tests/service/FakeRegistries.h"
#include "tests/service/RawHttpConnection.h"
#include "tests/service/ServiceClient.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using Rdap = FakeRdapServer::Behaviour;
using Whois = FakeWhoisServer::Behaviour;

// Why a check could not tell, as the registry layer and the redirect say it.
class TestCannotTellReasons : public QObject
{
    Q_OBJECT

private slots:
    void cannotTellSaysWhy_data();
    void cannotTellSaysWhy();
    void throttledHostSaysUntilWhen();
    void lookupWithoutTurnSaysSo();
    void redirectCarriesReason();
};

// Where the RDAP server is asked: the fake, a port nobody listens on, or the fake with
// TLS, which it does not speak.
enum class RdapAddress { Fake, Closed, HttpsToPlain };
Q_DECLARE_METATYPE(RdapAddress)

// "RDAP" and "WHOIS" in a row's reason stand for the fakes' "HOST:PORT"; the rest is a
// regular expression for the whole reason. Empty: a definite answer, which needs none.
void TestCannotTellReasons::cannotTellSaysWhy_data()
{
    // Each row must stream its values in the order of these columns and with their exact types. A
    // bare "info" fits because QTest turns a const char* into a QString, while the reply has to be
    // a real QByteArray.
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<RdapAddress>("address");
    QTest::addColumn<Rdap>("rdap");
    // How the fake answers for the registry's test name (nic.info for .info), which decides
    // whether a 404 counts. Rows that are not about this use Rdap::Domain, a canary correctly
    // found to be registered.
    QTest::addColumn<Rdap>("canary");
    QTest::addColumn<Whois>("whois");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("reason");

    const QByteArray domainName("Domain Name: %1\r\n");
    const QByteArray noMatch("No match for \"%1\".\r\n");
    const RdapAddress fake = RdapAddress::Fake;
    const QByteArray none;

    // RDAP alone, each way of failing.
    QTest::newRow("RDAP refused") << "info" << RdapAddress::Closed << Rdap::NotFound << Rdap::Domain
                                  << Whois::Absent << none << u"RDAP: Verbindung abgelehnt"_s;
    QTest::newRow("RDAP TLS failure") << "info" << RdapAddress::HttpsToPlain << Rdap::NotFound << Rdap::Domain
                                      << Whois::Absent << none << uR"(RDAP: TLS-Fehler \(.+\))"_s;
    QTest::newRow("RDAP beyond the deadline") << "info" << fake << Rdap::Silent << Rdap::Domain << Whois::Absent
                                              << none << u"RDAP: keine Antwort nach 250 ms"_s;
    QTest::newRow("RDAP 500") << "info" << fake << Rdap::ServerError << Rdap::Domain << Whois::Absent << none
                              << u"RDAP: HTTP 500"_s;
    // 3600 is what the fake sends when a test leaves retryAfter alone; throttledHostSaysUntilWhen
    // sets its own value.
    QTest::newRow("RDAP 429") << "info" << fake << Rdap::TooManyRequests << Rdap::Domain << Whois::Absent << none
                              << uR"(RDAP: HTTP 429 \(Retry-After: 3600\))"_s;
    QTest::newRow("RDAP HTML page") << "info" << fake << Rdap::NotRdap << Rdap::Domain << Whois::Absent << none
                                    << u"RDAP: Antwort unlesbar: kein Domainobjekt für beispiel.info"_s;
    // Without a length, the end of the connection can't be told from a body cut short, so this 404
    // must not pass for "free" and the answer stays unknown.
    QTest::newRow("RDAP 404 ending with its connection")
        << "info" << fake << Rdap::UntilClose << Rdap::Domain << Whois::Absent << none
        << u"RDAP: HTTP 404, Antwort unvollständig oder komprimiert"_s;
    QTest::newRow("RDAP 404 shorter than its Content-Length")
        << "info" << fake << Rdap::ShortBody << Rdap::Domain << Whois::Absent << none
        << uR"(RDAP: Antwort vorzeitig beendet \(.+\))"_s;
    // The client may see the reset itself or merely an early end of the body, so either wording is
    // accepted.
    QTest::newRow("RDAP 404 reset inside the body")
        << "info" << fake << Rdap::ResetMidBody << Rdap::Domain << Whois::Absent << none
        << uR"(RDAP: (Verbindung vom Server zurückgesetzt|Antwort vorzeitig beendet \(.+\)))"_s;
    QTest::newRow("RDAP 404 with two Content-Lengths")
        << "info" << fake << Rdap::TwoLengths << Rdap::Domain << Whois::Absent << none
        << uR"(RDAP: Die Antwort nennt ihre Länge nicht eindeutig \(Content-Length: .+\)\.)"_s;
    QTest::newRow("RDAP redirect to another server")
        << "info" << fake << Rdap::Redirect << Rdap::Domain << Whois::Absent << none
        << uR"(RDAP: HTTP 302, Weiterleitung nach http://127\.0\.0\.1:\d+/\S+ nicht gefolgt)"_s;
    // "RDAP" occurs twice in this reason, outside for the 404 and inside the brackets for the
    // canary's own failure. Both are replaced by the same host.
    QTest::newRow("canary fails")
        << "info" << fake << Rdap::NotFound << Rdap::ServerError << Whois::Absent << none
        << uR"(RDAP: 404 zählt nicht, Prüfname nic\.info unbeantwortet \(RDAP: HTTP 500\))"_s;
    // A server that reports even nic.info as free would say so of any name, so its 404 for
    // beispiel.info proves nothing.
    QTest::newRow("canary free") << "info" << fake << Rdap::NotFound << Rdap::NotFound << Whois::Absent << none
                                 << uR"(RDAP: 404 zählt nicht, der Server hält den Prüfnamen nic\.info für frei)"_s;

    // WHOIS alone.
    QTest::newRow("WHOIS refused") << "com" << fake << Rdap::Absent << Rdap::Domain << Whois::Refused << none
                                   << u"WHOIS: Verbindung abgelehnt"_s;
    QTest::newRow("WHOIS beyond the deadline") << "com" << fake << Rdap::Absent << Rdap::Domain << Whois::Silent
                                               << none << u"WHOIS: keine Antwort nach 250 ms"_s;
    QTest::newRow("WHOIS dropped") << "com" << fake << Rdap::Absent << Rdap::Domain << Whois::Drop << none
                                   << u"WHOIS: Verbindung ohne Antwort beendet"_s;
    // The reply carries the line for a free name and the line for a registered one, so neither
    // reading wins.
    QTest::newRow("WHOIS unclear") << "com" << fake << Rdap::Absent << Rdap::Domain << Whois::Reply
                                   << noMatch + domainName << u"WHOIS: Antwort unlesbar: weder frei noch vergeben"_s;
    QTest::newRow("WHOIS throttled") << "org" << fake << Rdap::Absent << Rdap::Domain << Whois::Reply
                                     << QByteArray("WHOIS LIMIT EXCEEDED - SEE WWW.PIR.ORG/WHOIS FOR DETAILS\n")
                                     << u"WHOIS: Antwort meldet zu viele Anfragen"_s;

    // Both servers, each with its own; none; and a definite answer, which needs none.
    QTest::newRow("RDAP 500, WHOIS beyond the deadline")
        << "com" << fake << Rdap::ServerError << Rdap::Domain << Whois::Silent << none
        << u"RDAP: HTTP 500; WHOIS: keine Antwort nach 250 ms"_s;
    QTest::newRow("no server at all") << "com" << fake << Rdap::Absent << Rdap::Domain << Whois::Absent << none
                                      << uR"(für \.com ist kein Server eingerichtet)"_s;
    // One definite answer is enough: WHOIS settles it, and the RDAP failure before it must leave
    // no trace in the reason.
    QTest::newRow("RDAP 500, WHOIS registered") << "com" << fake << Rdap::ServerError << Rdap::Domain
                                                << Whois::Reply << domainName << QString();
    // The counterpart of the two canary rows: the same 404, but with nic.info found as registered
    // it counts as a definite answer.
    QTest::newRow("RDAP 404") << "com" << fake << Rdap::NotFound << Rdap::Domain << Whois::Absent << none
                              << QString();
}

void TestCannotTellReasons::cannotTellSaysWhy()
{
    QFETCH(QString, suffix);
    QFETCH(RdapAddress, address);
    QFETCH(Rdap, rdap);
    QFETCH(Rdap, canary);
    QFETCH(Whois, whois);
    QFETCH(QByteArray, reply);
    QFETCH(QString, reason);
    Rig rig;
    // All changes to the rig come before the registry is built from its config. The canary is set
    // separately, as use() takes only the behaviour for the name asked.
    rig.use(suffix, rdap, whois, reply);
    rig.rdap.canaryBehaviour = canary;
    QString rdapHost = rig.rdap.base().authority();
    if (address == RdapAddress::Closed) {
        // Listening on port 0 makes the system pick a free port. The server is destroyed at the
        // end of this block, so the port is closed again by the time the lookup connects to it.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        rdapHost = u"127.0.0.1:%1"_s.arg(closed.serverPort());
        rig.config.rdapOverrides.insert(suffix, QUrl(u"http://%1/rdap/"_s.arg(rdapHost)));
    } else if (address == RdapAddress::HttpsToPlain) {
        // Only the scheme changes, so rdapHost, taken from the fake's address above, still names
        // the host the reason has to show.
        QUrl base = rig.rdap.base();
        base.setScheme(u"https"_s);
        rig.config.rdapOverrides.insert(suffix, base);
    }
    LiveRegistry registry(rig.config);
    std::optional<std::pair<Answer, QString>> replied;
    registry.askWithSource(DomainName(u"beispiel."_s + suffix), oneClient,
                           [&replied](Answer answer, AnswerSource, const QString& why) { replied = {answer, why}; });
    QTRY_VERIFY(replied);
    // Checks both directions: an unknown answer needs a row with a reason, and a row without one
    // needs a definite answer.
    QCOMPARE(replied->first == Answer::Unknown, !reason.isEmpty());
    const QString pattern = QRegularExpression::anchoredPattern(
        reason.replace(u"RDAP"_s, QRegularExpression::escape(rdapHost))
            .replace(u"WHOIS"_s, QRegularExpression::escape(rig.whois.address().text())));
    QVERIFY2(QRegularExpression(pattern).match(replied->second).hasMatch(), qPrintable(replied->second));
}

// The 429 says what the registry asked for; the checks after it, which the service
// holds back itself, say until when.
void TestCannotTellReasons::throttledHostSaysUntilWhen()
{
    Rig rig;
    rig.use(u"info"_s, Rdap::TooManyRequests, Whois::Absent);
    rig.rdap.retryAfter = "120";
    LiveRegistry registry(rig.config);
    QStringList reasons;
    const auto collect = [&reasons](Answer, AnswerSource, const QString& reason) { reasons.append(reason); };
    registry.askWithSource(DomainName(u"eins.info"_s), oneClient, collect);
    // The first reply has to be in before the second name is asked, because it is the 429 that
    // starts the throttling.
    QTRY_COMPARE(reasons.size(), 1);
    // Taken after the 429 has arrived, so the time left may already be slightly under 120 seconds.
    const QDateTime asked = QDateTime::currentDateTime();
    registry.askWithSource(DomainName(u"zwei.info"_s), oneClient, collect);
    QTRY_COMPARE(reasons.size(), 2);
    const QString host = rig.rdap.base().authority();
    QCOMPARE(reasons[0], host + u": HTTP 429 (Retry-After: 120)"_s);
    const QRegularExpressionMatch until
        = QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(host)
                                                                 + uR"(: gebremst bis (\d\d:\d\d:\d\d))"_s))
              .match(reasons[1]);
    QVERIFY2(until.hasMatch(), qPrintable(reasons[1]));
    // Two minutes on, give or take the test's own seconds.
    const QTime at = QTime::fromString(until.captured(1), u"HH:mm:ss"_s);
    // The reason gives only a time of day, so the end may lie past midnight. Asked at 23:59:00
    // with an end at 00:01:00, secsTo gives -86280, and adding a day modulo 86400 gives 120.
    const qint64 ahead = (asked.time().secsTo(at) + 86400) % 86400;
    QVERIFY2(ahead >= 115 && ahead <= 125, qPrintable(until.captured(1)));
    // The second name never reached the fake: its reason comes from the throttle alone.
    QCOMPARE(rig.rdap.requests().size(), 1);
}

// A lookup the host's limits never let start did not fail at the registry: one at a
// time, and the twelve clients who come meanwhile each go first, past its wait of
// two seconds.
void TestCannotTellReasons::lookupWithoutTurnSaysSo()
{
    Rig rig;
    rig.answerOneAtATime(300ms);
    LiveRegistry registry(rig.config);
    QStringList reasons;
    // Both names belong to client 1, so once greedy0 has had its turn, greedy1 has to stand back
    // for clients who have had none.
    for (const QString& name : {u"greedy0.com"_s, u"greedy1.com"_s})
        registry.askWithSource(DomainName(name), client(1),
                               [&reasons](Answer, AnswerSource, const QString& reason) { reasons.append(reason); });
    Answers others;
    // Clients 2 to 13, one name each. At 300 ms an answer they keep the host busy for about 3.6
    // seconds, well beyond the two seconds greedy1 will wait.
    for (int other = 2; other < 14; ++other)
        registry.ask(DomainName(u"other%1.com"_s.arg(other)), client(other), others.collect());
    QTRY_COMPARE_WITH_TIMEOUT(reasons.size(), 2, 5000);
    // Reasons are listed in order of completion: greedy0 is answered first and has none, greedy1
    // gives up later.
    QCOMPARE(reasons, (QStringList{QString(), rig.rdap.base().authority() + u": nach 2 s noch nicht an der Reihe"_s}));
    // The queue must still drain after greedy1 has given up, with every other client getting its
    // answer.
    QTRY_COMPARE_WITH_TIMEOUT(others.list.size(), 12, 8000);
}

// The reason reaches the client beside the answer, readable after decoding, in a
// header of its own that only the redirect for "cannot tell" carries.
void TestCannotTellReasons::redirectCarriesReason()
{
    Rig rig;
    rig.use(u"info"_s, Rdap::ServerError, Whois::Absent);
    // A second suffix with a definite answer, so that one server yields both kinds of redirect.
    rig.useWhois(u"com"_s, Whois::Reply, "Domain Name: %1\r\n");
    CheckServer server(rig.config);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    RawHttpConnection connection(server.serverPort());
    // Both requests go out together on one connection, and the responses are read in the same
    // order, the unknown .info name first.
    connection.send(RawHttpConnection::check("beispiel.info") + RawHttpConnection::check("beispiel.com"));
    const std::optional<RawResponse> unknown = connection.next();
    QVERIFY(unknown);
    QCOMPARE(unknown->page(), u"unbekannt.htm"_s);
    // Header names are looked up in lower case here, as HTTP ignores their case. fromHeader()
    // undoes the encoding that carries the text through the header.
    QCOMPARE(AnswerReasons::fromHeader(unknown->headers.value(AnswerReasons::header.toString().toLower().toLatin1())),
             rig.rdap.base().authority() + u": HTTP 500"_s);
    const std::optional<RawResponse> registered = connection.next();
    QVERIFY(registered);
    QCOMPARE(registered->page(), u"registered.htm"_s);
    // value() gives an empty QByteArray for a header that is not there, which is what a definite
    // answer should show.
    QCOMPARE(registered->headers.value(AnswerReasons::header.toString().toLower().toLatin1()), QByteArray());
}

// The tests need an event loop for sockets and timers but no display. The moc file is included
// below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestCannotTellReasons)
#include "tst_cannottellreasons.moc"

/*
 * Asks for names whose registries are fake RDAP and WHOIS servers, and checks what is answered,
 * from which source, and how often a registry was really asked. Rig::use() sets what the fakes do
 * for a suffix and comes before the registry or the server is built from the config. Answers
 * arrive later through callbacks, so the tests wait for them with QTRY_COMPARE. Most ask twice: a
 * definite answer is kept for the second time, while one that could not tell is fetched anew.
 */
#include "service/CheckServer.h"
#include "service/registry/DomainName.h"
#include "service/registry/LiveRegistry.h"
#include "tests/service/FakeRegistries.h"
#include "tests/service/ServiceClient.h"

#include <QTest>

using Rdap = FakeRdapServer::Behaviour;
using Whois = FakeWhoisServer::Behaviour;

// Both serve as column types in the _data slots, where Qt Test handles values by their meta type.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(AnswerSource)

class TestLiveRegistry : public QObject
{
    Q_OBJECT

private slots:
    void answersAreCached_data();
    void answersAreCached();
    void oneNameIsAskedOnceAtATime();
    void answerNamesItsSource_data();
    void answerNamesItsSource();
    void detailsComeWithTheReply_data();
    void detailsComeWithTheReply();
};

void TestLiveRegistry::answersAreCached_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<Rdap>("rdap");
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("rdapAsked");

    // The last figure counts RDAP requests after both pages: 1 means the second page came without
    // asking again.
    QTest::newRow("free") << "beispiel.com" << "beispiel.com" << Rdap::NotFound << "free.htm" << 1;
    QTest::newRow("registered") << "beispiel.com" << "beispiel.com" << Rdap::Domain << "registered.htm"
                                << 1;
    // "Cannot tell" may be over by the next try. Were it kept, a short failure at the registry
    // would go on being shown after its end.
    QTest::newRow("cannot tell, not kept") << "beispiel.com" << "beispiel.com" << Rdap::ServerError
                                           << "unbekannt.htm" << 2;
    // xn--mller-kva is the ASCII form of müller, and case does not matter in domain names. Both
    // spellings must lead to the same kept answer.
    QTest::newRow("one name, two spellings") << "Müller.de" << "xn--mller-kva.DE" << Rdap::Domain
                                             << "registered.htm" << 1;
}

void TestLiveRegistry::answersAreCached()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(Rdap, rdap);
    QFETCH(QString, page);
    QFETCH(int, rdapAsked);
    Rig rig;
    // The suffix is taken from the parsed name, so "Müller.de" sets up the fakes for de. WHOIS is
    // absent, as otherwise it could supply the answer that RDAP fails to give in the "cannot tell"
    // row.
    rig.use(DomainName(first).suffix(), rdap, Whois::Absent);
    CheckServer server(rig.config);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    ServiceClient client(server.serverPort());

    QCOMPARE(client.pageFor(first), page);
    QCOMPARE(client.pageFor(second), page);
    QCOMPARE(rig.rdap.requests().size(), rdapAsked);
}

void TestLiveRegistry::oneNameIsAskedOnceAtATime()
{
    Rig rig;
    rig.use(QStringLiteral("com"), Rdap::NotFound, Whois::Absent);
    // Holding the reply keeps the first question open while the second arrives. Otherwise one
    // request could also mean that the second was answered from the cache.
    rig.rdap.hold = true;
    LiveRegistry registry(rig.config);
    Answers answers;
    registry.ask(DomainName(u"beispiel.com"), oneClient, answers.collect());
    // Same name in other letters: it has to join the open question and not start its own.
    registry.ask(DomainName(u"BEISPIEL.com"), oneClient, answers.collect());
    QTRY_COMPARE(rig.rdap.inFlight(), 1);
    rig.rdap.release();
    // A single release answers both callers. Each gets its own callback, so the list has two
    // entries for one request.
    QTRY_COMPARE(answers.list, (QList{Answer::Free, Answer::Free}));
    QCOMPARE(rig.rdap.requests().size(), 1);
}

// Asked twice: a definite answer comes from the cache the second time, a
// "cannot tell" is asked again.
void TestLiveRegistry::answerNamesItsSource_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<Rdap>("rdap");
    QTest::addColumn<Whois>("whois");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<AnswerSource>("first");
    QTest::addColumn<AnswerSource>("second");

    const QByteArray noMatch("No match for \"%1\".");
    // WHOIS could have answered here too, but once RDAP has given a definite answer it remains the
    // source.
    QTest::newRow("RDAP") << "com" << Rdap::NotFound << Whois::Reply << noMatch << Answer::Free
                          << AnswerSource::Rdap << AnswerSource::Cache;
    // A server error at RDAP is no answer, so WHOIS is asked next and named as the source.
    QTest::newRow("WHOIS after RDAP") << "com" << Rdap::ServerError << Whois::Reply << noMatch
                                      << Answer::Free << AnswerSource::Whois << AnswerSource::Cache;
    QTest::newRow("WHOIS alone") << "de" << Rdap::Absent << Whois::Reply
                                 << QByteArray("Domain: %1\nStatus: connect\n") << Answer::Registered
                                 << AnswerSource::Whois << AnswerSource::Cache;
    // RDAP did reply, but about another domain, which says nothing of this one. The source is
    // still Rdap, and again Rdap the second time, as an unknown answer is not kept.
    QTest::newRow("RDAP cannot tell, no WHOIS") << "info" << Rdap::OtherDomain << Whois::Absent
                                                << QByteArray() << Answer::Unknown << AnswerSource::Rdap
                                                << AnswerSource::Rdap;
    QTest::newRow("WHOIS cannot tell") << "org" << Rdap::Absent << Whois::Reply
                                       << QByteArray("WHOIS LIMIT EXCEEDED") << Answer::Unknown
                                       << AnswerSource::Whois << AnswerSource::Whois;
    // With neither server there is nobody to name, so the source is None, which is not the same as
    // a server that could not tell.
    QTest::newRow("no server") << "com" << Rdap::Absent << Whois::Absent << QByteArray()
                               << Answer::Unknown << AnswerSource::None << AnswerSource::None;
}

void TestLiveRegistry::answerNamesItsSource()
{
    QFETCH(QString, suffix);
    QFETCH(Rdap, rdap);
    QFETCH(Whois, whois);
    QFETCH(QByteArray, reply);
    QFETCH(Answer, answer);
    QFETCH(AnswerSource, first);
    QFETCH(AnswerSource, second);
    Rig rig;
    rig.use(suffix, rdap, whois, reply);
    LiveRegistry registry(rig.config);
    QList<std::pair<Answer, AnswerSource>> replies;
    const DomainName name(QStringLiteral("beispiel.") + suffix);
    for (int i = 1; i <= 2; ++i) {
        registry.askWithSource(name, oneClient,
                               [&](Answer a, AnswerSource s, const QString&) { replies.append({a, s}); });
        // Waits for each reply before asking again. Two questions at once would be joined into
        // one, and the second would not come from the cache.
        QTRY_COMPARE(replies.size(), i);
    }
    // The answer must be the same both times; only its source may change.
    QCOMPARE(replies, (QList<std::pair<Answer, AnswerSource>>{{answer, first}, {answer, second}}));
}

// What the reply that gave the answer said of the registration; a kept answer has nothing
// of it, and a free name nothing to tell.
void TestLiveRegistry::detailsComeWithTheReply_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<Rdap>("rdap");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("registrar");
    QTest::addColumn<QStringList>("statuses");

    // No WHOIS text in this row: the registrar and both statuses come from the fake's RDAP reply,
    // and their order counts.
    QTest::newRow("RDAP") << "com" << Rdap::Domain << QByteArray() << "Beispiel Registrar GmbH"
                          << QStringList{QStringLiteral("client transfer prohibited"), QStringLiteral("active")};
    // WHOIS writes the status as one word with an address behind it. The details drop the address
    // and split the word, so serverHold becomes "server hold", in the style of the RDAP row.
    QTest::newRow("WHOIS") << "org" << Rdap::Absent
                           << QByteArray("Domain Name: %1\nRegistrar: Whois Registrar\n"
                                         "Domain Status: serverHold https://icann.org/epp#serverHold\n")
                           << "Whois Registrar" << QStringList{QStringLiteral("server hold")};
    QTest::newRow("free") << "com" << Rdap::NotFound << QByteArray() << QString() << QStringList();
}

void TestLiveRegistry::detailsComeWithTheReply()
{
    QFETCH(QString, suffix);
    QFETCH(Rdap, rdap);
    QFETCH(QByteArray, reply);
    QFETCH(QString, registrar);
    QFETCH(QStringList, statuses);
    Rig rig;
    // An empty reply in a row means that there is no WHOIS server at all, not one that sends
    // nothing.
    rig.use(suffix, rdap, reply.isEmpty() ? Whois::Absent : Whois::Reply, reply);
    LiveRegistry registry(rig.config);
    QList<RegistrationDetails> told;
    const DomainName name(QStringLiteral("beispiel.") + suffix);
    for (int i = 1; i <= 2; ++i) {
        registry.askWithDetails(name, oneClient,
                                [&](Answer, AnswerSource, const QString&, const RegistrationDetails& details) {
                                    told.append(details);
                                });
        QTRY_COMPARE(told.size(), i);
    }
    QCOMPARE(told[0].registrar, registrar);
    QCOMPARE(told[0].statuses, statuses);
    // For the registered names the second answer comes from the cache, which keeps the answer but
    // not its details. For the free name both entries are empty.
    QVERIFY(told[1].isEmpty());
}

QTEST_GUILESS_MAIN(TestLiveRegistry)
#include "tst_liveregistry.moc"

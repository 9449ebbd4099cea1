/*
 * Tests DnsResolver against two kinds of server. A local unbound gives replies as a real resolver
 * does; ScriptedDnsServer builds its packets by hand for replies unbound would not give, and notes
 * and holds questions for the tests on flow. delegationOf asks one question and runs the event
 * loop until the answer comes, while the tests on limits, pacing and lifetime call askDelegation
 * themselves. The scripted server shares the test's thread, so it receives questions only while
 * the event loop runs.
 */
#include "net/DnsResolver.h"
#include "tests/net/UnboundServer.h"

#include <QElapsedTimer>
#include <QTest>
#include <QUdpSocket>

#include <memory>

using Evidence = DnsDelegation::Evidence;

namespace {

// Writes a name in the wire format of DNS: each label after a byte with its length, then a zero
// byte. "taken.de" becomes 5 taken 2 de 0, ten bytes. A label has to be non-empty, as a length of
// zero would end the name early.
QByteArray encodedName(const QByteArray& name)
{
    QByteArray encoded;
    for (const QByteArray& label : name.split('.')) {
        encoded += char(label.size());
        encoded += label;
    }
    return encoded + '\0';
}

// Builds one NS record: owner, type 2, class 1 (IN), the TTL in four bytes from the highest down,
// the length of the target and the target. A TTL of 3600 gives the bytes 0, 0, 14, 16. Only the
// low byte of the length is filled, so the encoded target must stay below 256 bytes.
QByteArray nsRecord(const QByteArray& owner, quint32 ttl, const QByteArray& target)
{
    const QByteArray data = encodedName(target);
    QByteArray record = encodedName(owner);
    const unsigned char fixed[10] = {0, 2, 0, 1, uchar(ttl >> 24), uchar(ttl >> 16), uchar(ttl >> 8), uchar(ttl),
                                     0, uchar(data.size())};
    return record + QByteArray(reinterpret_cast<const char*>(fixed), sizeof fixed) + data;
}

// A DNS server on 127.0.0.1 that replies to each question as a test says, or never,
// as a resolver that has gone quiet. It notes the names asked and can hold its
// replies back until release().
class ScriptedDnsServer
{
public:
    enum class Reply {
        None,
        NxDomain,
        Refused,
        Referral,         // the parent zone's own servers: the name's NS in the authority section
        ParentsReferral,  // the authority names the parent, as beside a NODATA
        OtherNamesAnswer, // NS records, but for another name (a CNAME's target)
    };

    ScriptedDnsServer()
    {
        m_socket.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&m_socket, &QUdpSocket::readyRead, [this] { read(); });
    }

    HostPort address() const { return {QStringLiteral("127.0.0.1"), m_socket.localPort()}; }

    // New questions are answered at once from here on, since hold is cleared first; the held ones
    // are answered in the order they came.
    void release()
    {
        hold = false;
        for (const auto& [query, peer, port] : std::exchange(m_held, {}))
            answer(query, peer, port);
    }

    Reply reply = Reply::NxDomain;
    bool hold = false;
    QByteArrayList asked; // every question that came, retries too

private:
    void read()
    {
        while (m_socket.hasPendingDatagrams()) {
            QHostAddress peer;
            quint16 port = 0;
            QByteArray query(int(m_socket.pendingDatagramSize()), '\0');
            m_socket.readDatagram(query.data(), query.size(), &peer, &port);
            asked.append(questionName(query));
            if (hold)
                m_held.append({query, peer, port});
            else
                answer(query, peer, port);
        }
    }

    static QByteArray questionName(const QByteArray& query)
    {
        QByteArrayList labels;
        // The question starts after the 12 bytes of the header. Each step goes over a length byte
        // and its label: from 12 to 18 and 21 for "taken.de", where the zero byte ends the loop.
        for (qsizetype at = 12; at < query.size() && query[at] != 0; at += 1 + query[at])
            labels.append(query.mid(at + 1, query[at]));
        return labels.join('.');
    }

    void answer(const QByteArray& query, const QHostAddress& peer, quint16 port)
    {
        if (reply == Reply::None)
            return;
        const QByteArray name = questionName(query);
        // Type and class take 4 bytes after the name, so the question for "taken.de" ends at 12 +
        // 10 + 4 = 26. Cutting there drops whatever the query carries behind its question.
        const qsizetype questionEnd = 12 + encodedName(name).size() + 4;
        QByteArray records;
        int answers = 0;
        int authority = 0;
        int rcode = 0;
        switch (reply) {
        case Reply::None:
            break;
        case Reply::NxDomain:
            rcode = 3;
            break;
        case Reply::Refused:
            rcode = 5;
            break;
        case Reply::Referral:
            // Two different TTLs, of which the test expects the lower, 3600, in the answer.
            records = nsRecord(name, 7200, "a.nic.example") + nsRecord(name, 3600, "b.nic.example");
            authority = 2;
            break;
        case Reply::ParentsReferral:
            records = nsRecord(name.mid(name.indexOf('.') + 1), 3600, "a.nic.example");
            authority = 1;
            break;
        case Reply::OtherNamesAnswer:
            records = nsRecord("other." + name, 3600, "a.nic.example");
            answers = 1;
            break;
        }
        QByteArray message = query.left(questionEnd) + records;
        // The query's header is reused, so the reply has the ID and question count that the client
        // expects; only flags and the other counts are set anew.
        message[2] = char(0x80 | (query[2] & 0x01)); // a reply, to the question's recursion wish
        message[3] = char(rcode);
        message[7] = char(answers);
        message[9] = char(authority);
        // An additional record of the query has been cut off, so its count must go to zero too.
        message[10] = message[11] = 0;
        m_socket.writeDatagram(message, peer, port);
    }

    QUdpSocket m_socket;
    QList<std::tuple<QByteArray, QHostAddress, quint16>> m_held;
};

std::unique_ptr<DnsResolver> resolverFor(const HostPort& server, const DnsLimits& limits = {})
{
    Result<std::unique_ptr<DnsResolver>> resolver = DnsResolver::create(server, limits);
    if (!resolver)
        qFatal("%s", qPrintable(resolver.reason()));
    return std::move(*resolver);
}

// Asks and waits for the answer, which must come from the event loop.
std::optional<DnsDelegation> delegationOf(DnsResolver& resolver, const QString& name)
{
    // On a timeout the context goes with this function, and with it the question, which the
    // resolver has to drop as dropsQuestionsOfAskersGone checks; the callback must not write to an
    // answer that is gone.
    QObject context;
    std::optional<DnsDelegation> answer;
    resolver.askDelegation(name, &context, [&](const DnsDelegation& delegation) { answer = delegation; });
    if (answer)
        return std::nullopt;
    QDeadlineTimer deadline(20000);
    while (!answer && !deadline.hasExpired())
        QTest::qWait(10);
    return answer;
}

} // namespace

class TestDnsResolver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // More NS records for large.de than a reply over UDP without EDNS holds (512
        // bytes): c-ares asks again over TCP.
        QByteArray large;
        // The number makes the records differ. The first labels of the targets have 45 or 46
        // characters, so the twenty of them alone come to 910 bytes.
        for (int i = 0; i < 20; ++i)
            large += "    local-data: \"large.de. 900 IN NS ns" + QByteArray::number(i)
                + "-a-name-server-with-a-long-name-of-its-own.example.net.\"\n";
        m_unbound = std::make_unique<UnboundServer>(large +
                                                    "    local-zone: \"de.\" static\n"
                                                    "    local-data: \"taken.de. 7200 IN NS ns1.example.net.\"\n"
                                                    "    local-data: \"taken.de. 7200 IN NS ns2.example.net.\"\n"
                                                    "    local-data: \"xn--bcher-kva.de. 600 IN NS ns1.example.net.\"\n"
                                                    "    local-data: \"address.de. IN A 192.0.2.1\"\n",
                                                    QByteArrayList{"broken.de"});
        QVERIFY(m_unbound->isRunning());
    }

    void delegation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Evidence>("evidence");
        QTest::addColumn<int>("ttl");
        QTest::addColumn<bool>("replied");
        QTest::addColumn<QString>("detail");

        QTest::newRow("delegated") << "taken.de" << Evidence::Delegated << 7200 << true << "NS";
        QTest::newRow("other case, final dot") << "TaKeN.De." << Evidence::Delegated << 7200 << true << "NS";
        QTest::newRow("too large for UDP") << "large.de" << Evidence::Delegated << 900 << true << "NS";
        // The zone holds just the form xn--bcher-kva.de, so a Unicode name must be converted
        // before it is asked.
        QTest::newRow("Unicode name") << "bücher.de" << Evidence::Delegated << 600 << true << "NS";
        QTest::newRow("not delegated") << "free.de" << Evidence::NotDelegated << 0 << true << "NXDOMAIN";
        // The static zone answers for all of de itself, so a name below taken.de is simply absent
        // and no referral is given.
        QTest::newRow("below a delegation") << "www.taken.de" << Evidence::NotDelegated << 0 << true << "NXDOMAIN";
        // The name exists with an address only. The evidence is None as for SERVFAIL, but replied
        // is true here and false there.
        QTest::newRow("no NS records") << "address.de" << Evidence::None << 0 << true << "NODATA";
        QTest::newRow("SERVFAIL") << "name.broken.de" << Evidence::None << 0 << false << "abgewiesen";
        // The empty label makes it no name at all; even this answer has to come through the event
        // loop, or delegationOf gives nothing.
        QTest::newRow("not a name") << "taken..de" << Evidence::None << 0 << false << "ungültiger Name";
    }
    void delegation()
    {
        QFETCH(QString, name);
        QFETCH(Evidence, evidence);
        QFETCH(int, ttl);
        QFETCH(bool, replied);
        QFETCH(QString, detail);

        const std::unique_ptr<DnsResolver> resolver = resolverFor(m_unbound->address());
        const std::optional<DnsDelegation> answer = delegationOf(*resolver, name);
        QVERIFY2(answer, "no answer, or one from inside askDelegation");
        QCOMPARE(answer->evidence, evidence);
        QCOMPARE(answer->ttl.count(), ttl);
        QCOMPARE(answer->replied, replied);
        QCOMPARE(answer->detail, detail);
    }

    // What no resolver like unbound says: a parent zone's server, a broken or silent one.
    void scripted_data()
    {
        using Reply = ScriptedDnsServer::Reply;
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<Evidence>("evidence");
        QTest::addColumn<int>("ttl");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<int>("questions"); // c-ares tries twice here

        QTest::newRow("referral") << Reply::Referral << Evidence::Delegated << 3600 << "Verweis" << 1;
        QTest::newRow("referral to the parent") << Reply::ParentsReferral << Evidence::None << 0 << "NODATA" << 1;
        QTest::newRow("another name's NS") << Reply::OtherNamesAnswer << Evidence::None << 0 << "NODATA" << 1;
        // An explicit refusal is tried again just as silence is, so both rows count two questions.
        QTest::newRow("REFUSED") << Reply::Refused << Evidence::None << 0 << "abgewiesen" << 2;
        QTest::newRow("no reply") << Reply::None << Evidence::None << 0 << "keine Antwort" << 2;
    }
    void scripted()
    {
        QFETCH(ScriptedDnsServer::Reply, reply);
        QFETCH(Evidence, evidence);
        QFETCH(int, ttl);
        QFETCH(QString, detail);
        QFETCH(int, questions);

        ScriptedDnsServer server;
        server.reply = reply;
        DnsLimits limits;
        limits.timeout = std::chrono::milliseconds(200);
        limits.tries = 2;
        const std::unique_ptr<DnsResolver> resolver = resolverFor(server.address(), limits);
        const std::optional<DnsDelegation> answer = delegationOf(*resolver, QStringLiteral("taken.de"));
        QVERIFY(answer);
        QCOMPARE(answer->evidence, evidence);
        QCOMPARE(answer->ttl.count(), ttl);
        QCOMPARE(answer->detail, detail);
        QCOMPARE(server.asked.size(), questions);
    }

    void holdsQuestionsBeyondMaxInFlight()
    {
        ScriptedDnsServer server;
        server.hold = true;
        DnsLimits limits;
        limits.timeout = std::chrono::seconds(30); // no retry while held
        const std::unique_ptr<DnsResolver> resolver = resolverFor(server.address(), limits);
        QObject context;
        int answered = 0;
        for (int i = 0; i < 120; ++i)
            resolver->askDelegation(QStringLiteral("name%1.de").arg(i), &context, [&](const DnsDelegation&) { ++answered; });
        // maxInFlight is left at its default, which the test expects to be 50: of 120 questions 50
        // go out and 70 wait. Nothing is answered yet, so the numbers stand still.
        QTRY_COMPARE(server.asked.size(), 50);
        QCOMPARE(resolver->inFlight(), 50);
        QCOMPARE(resolver->waiting(), 70);

        server.release();
        QTRY_COMPARE(answered, 120);
        QCOMPARE(server.asked.size(), 120);
        // Each answer makes room for a waiting question, but the limit must hold throughout; the
        // peak still shows that at the end.
        QCOMPARE(resolver->peakInFlight(), 50);
        QCOMPARE(resolver->inFlight(), 0);
    }

    void pacesQuestionsToPerSecond()
    {
        ScriptedDnsServer server;
        DnsLimits limits;
        limits.perSecond = 20;
        limits.timeout = std::chrono::seconds(30);
        QElapsedTimer clock;
        // The clock starts before the resolver exists, so a measured time can be too long but not
        // too short for the check on answeredAt[20].
        clock.start();
        const std::unique_ptr<DnsResolver> resolver = resolverFor(server.address(), limits);
        QObject context;
        QList<qint64> answeredAt;
        for (int i = 0; i < 25; ++i)
            resolver->askDelegation(QStringLiteral("name%1.de").arg(i), &context,
                                    [&](const DnsDelegation&) { answeredAt.append(clock.elapsed()); });
        QTRY_COMPARE(answeredAt.size(), 25);
        // The 21st question goes a second after the first at the soonest.
        QVERIFY2(answeredAt[20] >= 1000, qPrintable(QString::number(answeredAt[20])));
    }

    void dropsQuestionsOfAskersGone()
    {
        ScriptedDnsServer server;
        server.hold = true;
        DnsLimits limits;
        // One question at a time: first.de is on its way and the other two wait, so the end of its
        // asker meets a question in each state.
        limits.maxInFlight = 1;
        limits.timeout = std::chrono::seconds(30);
        const std::unique_ptr<DnsResolver> resolver = resolverFor(server.address(), limits);
        auto gone = std::make_unique<QObject>();
        QObject staying;
        QByteArrayList told;
        const auto note = [&](const QString& name) { return [&told, name](const DnsDelegation&) { told.append(name.toLatin1()); }; };
        resolver->askDelegation(QStringLiteral("first.de"), gone.get(), note(QStringLiteral("first.de")));
        resolver->askDelegation(QStringLiteral("second.de"), gone.get(), note(QStringLiteral("second.de")));
        resolver->askDelegation(QStringLiteral("third.de"), &staying, note(QStringLiteral("third.de")));
        QTRY_COMPARE(server.asked.size(), 1);

        gone.reset();
        server.release();
        QTRY_COMPARE(told, QByteArrayList{"third.de"});
        // second.de was still waiting when its asker went, so it must not be asked at all;
        // first.de was asked, but its answer is told to nobody.
        QCOMPARE(server.asked, (QByteArrayList{"first.de", "third.de"}));
    }

    // Nothing is told, and nothing of the resolver is left behind that a reply could reach.
    void goesWithQuestionsInFlight()
    {
        ScriptedDnsServer server;
        server.hold = true;
        DnsLimits limits;
        // Two questions go out and the third waits, so the resolver is destroyed with both kinds
        // pending.
        limits.maxInFlight = 2;
        limits.timeout = std::chrono::seconds(30);
        std::unique_ptr<DnsResolver> resolver = resolverFor(server.address(), limits);
        QObject context;
        int told = 0;
        for (const char* name : {"first.de", "second.de", "third.de"})
            resolver->askDelegation(QString::fromLatin1(name), &context, [&](const DnsDelegation&) { ++told; });
        QTRY_COMPARE(server.asked.size(), 2);

        // The resolver goes before the release, so that the replies find it gone; the 100 ms after
        // that give a stray callback time to show.
        resolver.reset();
        server.release();
        QTest::qWait(100);
        QCOMPARE(told, 0);
    }

private:
    std::unique_ptr<UnboundServer> m_unbound;
};

QTEST_GUILESS_MAIN(TestDnsResolver)
#include "tst_dnsresolver.moc"

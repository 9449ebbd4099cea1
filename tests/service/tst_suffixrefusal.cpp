// A name under a suffix the service does not offer is told what it does offer, the same
// on every side of the service: the check address's reason, the JSON API, typ.htm and
// the check page without its script.
#include "contract/AnswerReason.h"
#include "service/CheckServer.h"
#include "tests/service/RawHttpConnection.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Uses a fresh connection for one request and its answer. If no response arrives, the caller gets
// a default-constructed one, so the test fails at its own comparison instead of on an empty
// optional.
RawResponse ask(quint16 port, const QByteArray& bytes)
{
    RawHttpConnection connection(port);
    connection.send(bytes);
    return connection.next().value_or(RawResponse{});
}

} // namespace

class TestSuffixRefusal : public QObject
{
    Q_OBJECT

private slots:
    void everySideSaysWhatIsOffered_data();
    void everySideSaysWhatIsOffered();
};

void TestSuffixRefusal::everySideSaysWhatIsOffered_data()
{
    QTest::addColumn<QString>("suffixes"); // --suffixes; empty: the default
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sentence"); // on typ.htm, below the heading

    QTest::newRow("the window's ten") << QString() << u"meinname.eu"_s
                                      << u"Ungültiger Domainsuffix (nur DE/COM/NET/ORG/INFO/BIZ/WS/AG/US/AS)"_s
                                      << u"Geprüft werden nur Namen unter diesen zehn Endungen."_s;
    // The same ten suffixes, shuffled, must give the default row's texts word for word: which
    // suffixes are offered decides the wording here, not the order they were given in.
    QTest::newRow("the ten in another order")
        << u"as,ag,us,ws,biz,info,org,net,com,de"_s << u"meinname.eu"_s
        << u"Ungültiger Domainsuffix (nur DE/COM/NET/ORG/INFO/BIZ/WS/AG/US/AS)"_s
        << u"Geprüft werden nur Namen unter diesen zehn Endungen."_s;
    QTest::newRow("two") << u"de,eu"_s << u"meinname.com"_s << u"Ungültiger Domainsuffix (nur DE/EU)"_s
                         << u"Geprüft werden nur Namen unter diesen zwei Endungen."_s;
    // A two-label suffix counts as a whole: offering co.uk does not offer uk. With a single suffix
    // the sentence turns to the singular, "dieser Endung".
    QTest::newRow("one, a second level") << u"co.uk"_s << u"meinname.uk"_s
                                         << u"Ungültiger Domainsuffix (nur CO.UK)"_s
                                         << u"Geprüft werden nur Namen unter dieser Endung."_s;
    // The suffix is shown in capitals and in its own script, рф as РФ, so the upper-casing must
    // reach beyond ASCII and the ACE form must not show.
    QTest::newRow("one in Cyrillic") << u"рф"_s << u"meinname.de"_s << u"Ungültiger Domainsuffix (nur РФ)"_s
                                     << u"Geprüft werden nur Namen unter dieser Endung."_s;
    // Eleven suffixes are too many for the reason, which names the refused one instead. The
    // sentence on the page then lists them all and writes their number in digits.
    QTest::newRow("more than are named")
        << u"de,eu,at,ch,nl,be,fr,it,es,pl,dk"_s << u"meinname.com"_s
        << u"Ungültiger Domainsuffix (.com wird nicht geprüft)"_s
        << u"Geprüft werden nur Namen unter diesen 11 Endungen: .de, .eu, .at, .ch, .nl, .be, .fr, .it, .es, .pl, .dk."_s;
    QTest::newRow("all") << u"all"_s << u"beispiel.zz"_s << u"Ungültiger Domainsuffix (.zz wird nicht geprüft)"_s
                         << u"Geprüft werden Namen unter jeder Endung, für die eine Registrierungsstelle bekannt "
                            "ist; die Endung dieses Namens gehört nicht dazu."_s;
    QTest::newRow("all, a TLD that takes no names")
        << u"all"_s << u"beispiel.arpa"_s << u"Ungültiger Domainsuffix (.arpa wird nicht geprüft)"_s
        << u"Geprüft werden Namen unter jeder Endung, für die eine Registrierungsstelle bekannt ist; die Endung "
           "dieses Namens gehört nicht dazu."_s;
}

void TestSuffixRefusal::everySideSaysWhatIsOffered()
{
    QFETCH(QString, suffixes);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, sentence);
    RegistryConfig config{QFINDTESTDATA("data/registered.txt"), {}, {}, {}};
    // Parsing needs the config's registry data, so the config is built first. An empty column
    // leaves the default choice in place.
    if (!suffixes.isEmpty())
        config.suffixes = *SuffixChoice::parse(suffixes, config.data);
    CheckServer server(config);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    const quint16 port = server.serverPort();
    const QByteArray encoded = QUrl::toPercentEncoding(name);

    const RawResponse check = ask(port, RawHttpConnection::check(encoded));
    QCOMPARE(check.page(), u"typ.htm"_s);
    // The reason contains an umlaut and travels in a header in encoded form, so it is decoded
    // before it is compared.
    QCOMPARE(AnswerReasons::fromHeader(check.headers.value("x-avelin-reason")), text);

    const RawResponse api = ask(port, RawHttpConnection::request("/api/v1/domains/" + encoded));
    const QJsonObject object = QJsonDocument::fromJson(api.body).object();
    QCOMPARE(object.value(u"answer"_s).toString(), u"unsupported"_s);
    QCOMPARE(object.value(u"text"_s).toString(), text);
    QCOMPARE(object.value(u"reason"_s).toString(), text);

    const RawResponse typ = ask(port, RawHttpConnection::request("/avelin/typ.htm"));
    const QString page = QString::fromUtf8(typ.body);
    // The request for typ.htm carries no name. A reason such as "(nur DE/EU)" fits as the heading
    // as it stands, but for one that names the refused suffix, such as "(.com wird nicht
    // geprüft)", the bare words are expected.
    const QString heading = text.startsWith(u"Ungültiger Domainsuffix (nur"_s) ? text : u"Ungültiger Domainsuffix"_s;
    QVERIFY2(page.contains(u"<h1>%1</h1>\n<p>%2</p>"_s.arg(heading.toHtmlEscaped(), sentence.toHtmlEscaped())),
             qPrintable(page));

    // The length sent is that of the encoded body, in bytes. It has to match exactly, or the
    // server would wait for more or cut the name short.
    const QByteArray form = "namen=" + encoded;
    const RawResponse results
        = ask(port, RawHttpConnection::request("/pruefen",
                                               "Content-Type: application/x-www-form-urlencoded\r\n"
                                               "Content-Length: "
                                                   + QByteArray::number(form.size()) + "\r\n",
                                               "POST")
                        + form);
    // The name's cell must be followed directly by the reason's cell, both escaped, which ties the
    // reason to this name and not merely to the page.
    QVERIFY2(QString::fromUtf8(results.body)
                 .contains(u"<td>%1</td><td>%2</td>"_s.arg(name.toHtmlEscaped(), text.toHtmlEscaped())),
             results.body.constData());
}

QTEST_GUILESS_MAIN(TestSuffixRefusal)
#include "tst_suffixrefusal.moc"

#include "cli/ResultFormat.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(ResultFormat::Kind)

namespace {

// The table's names, one of each kind of answer.
const QList<CheckResult> results{
    {u"frei.de"_s, u"frei.de"_s, Answer::Free, AnswerSource::Rdap, 152ms, {}},
    {u"vergeben.com"_s, u"vergeben.com"_s, Answer::Registered, AnswerSource::Whois, 1204ms, {}},
    {u"kein name.de"_s, QString(), Answer::Syntax, AnswerSource::None, 0ms, {}},
    {u"beispiel.xyz"_s, QString(), Answer::UnsupportedSuffix, AnswerSource::None, 0ms, {}},
    {u"Müller.de"_s, u"xn--mller-kva.de"_s, Answer::Free, AnswerSource::Cache, 0ms, {}},
    {u"unklar.net"_s, u"unklar.net"_s, Answer::Unknown, AnswerSource::Rdap, 10000ms,
     u"rdap.example:443: HTTP 302, Weiterleitung nach \"x\" nicht gefolgt"_s},
    {u"\"a,b\".de"_s, QString(), Answer::Syntax, AnswerSource::None, 0ms, {}},
};

} // namespace

class TestResultFormat : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
};

void TestResultFormat::lines_data()
{
    QTest::addColumn<ResultFormat::Kind>("kind");
    QTest::addColumn<QString>("output");

    QTest::newRow("text") << ResultFormat::Kind::Text
                          << u"frei.de       Ist noch verfügbar!\n"
                             "vergeben.com  Ist schon vergeben...\n"
                             "kein name.de  Ungültiger Domainname.\n"
                             "beispiel.xyz  Ungültiger Domainsuffix (nur DE/COM/NET/ORG/INFO/BIZ/WS/AG/US/AS)\n"
                             "Müller.de     Ist noch verfügbar!\n"
                             "unklar.net    FEHLER BEI DER DOMAINPRÜFUNG\n"
                             "\"a,b\".de      Ungültiger Domainname.\n"_s;
    QTest::newRow("csv") << ResultFormat::Kind::Csv
                         << u"name,ace,answer,source,ms,reason\n"
                            "frei.de,frei.de,free,rdap,152,\n"
                            "vergeben.com,vergeben.com,registered,whois,1204,\n"
                            "kein name.de,,invalid,,0,\n"
                            "beispiel.xyz,,unsupported,,0,\n"
                            "Müller.de,xn--mller-kva.de,free,cache,0,\n"
                            "unklar.net,unklar.net,unknown,rdap,10000,"
                            "\"rdap.example:443: HTTP 302, Weiterleitung nach \"\"x\"\" nicht gefolgt\"\n"
                            "\"\"\"a,b\"\".de\",,invalid,,0,\n"_s;
    QTest::newRow("json") << ResultFormat::Kind::Json
                          << uR"({"ace":"frei.de","answer":"free","ms":152,"name":"frei.de","reason":"","source":"rdap"}
{"ace":"vergeben.com","answer":"registered","ms":1204,"name":"vergeben.com","reason":"","source":"whois"}
{"ace":null,"answer":"invalid","ms":0,"name":"kein name.de","reason":"","source":null}
{"ace":null,"answer":"unsupported","ms":0,"name":"beispiel.xyz","reason":"","source":null}
{"ace":"xn--mller-kva.de","answer":"free","ms":0,"name":"Müller.de","reason":"","source":"cache"}
{"ace":"unklar.net","answer":"unknown","ms":10000,"name":"unklar.net","reason":"rdap.example:443: HTTP 302, Weiterleitung nach \"x\" nicht gefolgt","source":"rdap"}
{"ace":null,"answer":"invalid","ms":0,"name":"\"a,b\".de","reason":"","source":null}
)"_s;
}

void TestResultFormat::lines()
{
    QFETCH(ResultFormat::Kind, kind);
    QFETCH(QString, output);
    ResultFormat format(kind);
    for (const CheckResult& result : results)
        format.expect(result.entry);
    QByteArray printed = format.header();
    for (const CheckResult& result : results)
        printed += format.line(result);
    QCOMPARE(QString::fromUtf8(printed), output);
}

QTEST_APPLESS_MAIN(TestResultFormat)
#include "tst_resultformat.moc"

#include "cli/ResultFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(ResultFormat::Kind)

namespace {

// The table's names, one of each kind of answer.
const QList<CheckResult> results{
    {u"frei.de"_s, u"frei.de"_s, Answer::Free, AnswerSource::Rdap, 152ms},
    {u"vergeben.com"_s, u"vergeben.com"_s, Answer::Registered, AnswerSource::Whois, 1204ms},
    {u"kein name.de"_s, QString(), Answer::Syntax, AnswerSource::None, 0ms},
    {u"beispiel.xyz"_s, QString(), Answer::UnsupportedSuffix, AnswerSource::None, 0ms},
    {u"Müller.de"_s, u"xn--mller-kva.de"_s, Answer::Free, AnswerSource::Cache, 0ms},
    {u"unklar.net"_s, u"unklar.net"_s, Answer::Unknown, AnswerSource::Rdap, 10000ms, u"Antwort 503"_s},
    {u"\"a,b\".de"_s, QString(), Answer::Syntax, AnswerSource::None, 0ms},
    // What a spreadsheet would run as a formula.
    {u"=HYPERLINK(\"x\",\"y\")"_s, QString(), Answer::Syntax, AnswerSource::None, 0ms},
    {u"-1+2"_s, QString(), Answer::Syntax, AnswerSource::None, 0ms},
    {u"@SUM(A1)"_s, QString(), Answer::Syntax, AnswerSource::None, 0ms},
    {u"+a.de"_s, QString(), Answer::Syntax, AnswerSource::None, 0ms},
};

} // namespace

class TestResultFormat : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void jsonStringsAsQtWritesThem_data();
    void jsonStringsAsQtWritesThem();
};

void TestResultFormat::lines_data()
{
    QTest::addColumn<ResultFormat::Kind>("kind");
    QTest::addColumn<QString>("output");

    QTest::newRow("text") << ResultFormat::Kind::Text
                          << u"frei.de              Ist noch verfügbar!\n"
                             "vergeben.com         Ist schon vergeben...\n"
                             "kein name.de         Ungültiger Domainname.\n"
                             "beispiel.xyz         Ungültiger Domainsuffix (nur DE/COM/NET/ORG/INFO/BIZ/WS/AG/US/AS)\n"
                             "Müller.de            Ist noch verfügbar!\n"
                             "unklar.net           FEHLER BEI DER DOMAINPRÜFUNG\n"
                             "\"a,b\".de             Ungültiger Domainname.\n"
                             "=HYPERLINK(\"x\",\"y\")  Ungültiger Domainname.\n"
                             "-1+2                 Ungültiger Domainname.\n"
                             "@SUM(A1)             Ungültiger Domainname.\n"
                             "+a.de                Ungültiger Domainname.\n"_s;
    // RFC 4180: CR LF after every line.
    QTest::newRow("csv") << ResultFormat::Kind::Csv
                         << u"name,ace,answer,source,ms,reason\r\n"
                            "frei.de,frei.de,free,rdap,152,\r\n"
                            "vergeben.com,vergeben.com,registered,whois,1204,\r\n"
                            "kein name.de,,invalid,,0,\r\n"
                            "beispiel.xyz,,unsupported,,0,\r\n"
                            "Müller.de,xn--mller-kva.de,free,cache,0,\r\n"
                            "unklar.net,unklar.net,unknown,rdap,10000,Antwort 503\r\n"
                            "\"\"\"a,b\"\".de\",,invalid,,0,\r\n"
                            "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\",,invalid,,0,\r\n"
                            "'-1+2,,invalid,,0,\r\n"
                            "'@SUM(A1),,invalid,,0,\r\n"
                            "'+a.de,,invalid,,0,\r\n"_s;
    // The keys in the documented order.
    QTest::newRow("json") << ResultFormat::Kind::Json
                          << uR"json({"name":"frei.de","ace":"frei.de","answer":"free","source":"rdap","ms":152,"reason":null}
{"name":"vergeben.com","ace":"vergeben.com","answer":"registered","source":"whois","ms":1204,"reason":null}
{"name":"kein name.de","ace":null,"answer":"invalid","source":null,"ms":0,"reason":null}
{"name":"beispiel.xyz","ace":null,"answer":"unsupported","source":null,"ms":0,"reason":null}
{"name":"Müller.de","ace":"xn--mller-kva.de","answer":"free","source":"cache","ms":0,"reason":null}
{"name":"unklar.net","ace":"unklar.net","answer":"unknown","source":"rdap","ms":10000,"reason":"Antwort 503"}
{"name":"\"a,b\".de","ace":null,"answer":"invalid","source":null,"ms":0,"reason":null}
{"name":"=HYPERLINK(\"x\",\"y\")","ace":null,"answer":"invalid","source":null,"ms":0,"reason":null}
{"name":"-1+2","ace":null,"answer":"invalid","source":null,"ms":0,"reason":null}
{"name":"@SUM(A1)","ace":null,"answer":"invalid","source":null,"ms":0,"reason":null}
{"name":"+a.de","ace":null,"answer":"invalid","source":null,"ms":0,"reason":null}
)json"_s;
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

void TestResultFormat::jsonStringsAsQtWritesThem_data()
{
    QTest::addColumn<QString>("entry");

    QString controls;
    for (char16_t c = 0; c < 0x20; ++c)
        controls += QChar(c);
    QTest::newRow("controls") << controls;
    QTest::newRow("quote and backslash") << u"a\"b\\c/d"_s;
    QTest::newRow("delete") << u"a\x7f"_s;
    QTest::newRow("line separators") << u"a\u2028b\u2029c"_s;
    QTest::newRow("umlauts") << u"Müller.de"_s;
    QTest::newRow("beyond the BMP") << u"😀.de"_s;
    QTest::newRow("lone surrogate") << QString(QChar(0xd800)) + u"x"_s;
}

// Any entry at all, as Qt's own writer would give it.
void TestResultFormat::jsonStringsAsQtWritesThem()
{
    QFETCH(QString, entry);
    const QByteArray line = ResultFormat(ResultFormat::Kind::Json).line({entry, QString(), Answer::Syntax, {}, {}, {}});
    const QByteArray qt = QJsonDocument(QJsonArray{entry}).toJson(QJsonDocument::Compact);
    QCOMPARE(line, "{\"name\":" + qt.sliced(1, qt.size() - 2)
                       + ",\"ace\":null,\"answer\":\"invalid\",\"source\":null,\"ms\":0,\"reason\":null}\n");
}

QTEST_APPLESS_MAIN(TestResultFormat)
#include "tst_resultformat.moc"

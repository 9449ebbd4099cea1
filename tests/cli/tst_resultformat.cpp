/*
 * Compares the output of ResultFormat as text, CSV and JSON with fixed expectations. One shared
 * list of results is passed through for each kind in the order a caller has to keep: announce the
 * names with expect(), take header(), then line() for one result after another. The list mixes
 * kinds of answers with entries that are hard to write, such as quotes, formulas, control
 * characters and overlong text. A second test leaves the fixed list and holds the JSON escaping of
 * single strings against Qt's own writer.
 */
#include "cli/ResultFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Lets the enum serve as the type of a test column. The macro specialises a Qt template and so has
// to stand outside the namespaces.
Q_DECLARE_METATYPE(ResultFormat::Kind)

namespace {

// Fills the record by position, so the order here has to follow the order of AnswerRecord's
// members. Reason and details stay empty unless given.
AnswerRecord result(const QString& entry, const QString& ace, Answer answer, AnswerSource source,
                   std::chrono::milliseconds took, const QString& reason = QString(),
                   const RegistrationDetails& details = {})
{
    return {entry, ace, answer, source, took, reason, details};
}

// The comma in the registrar's name forces quotes in CSV. The two status values become one CSV
// field joined by a comma and a blank, but stay an array in JSON. This and the long entry are
// defined before the list that copies them, since globals in a file are initialised in that order.
const RegistrationDetails heldAtExample{u"Example Registrar, Inc."_s,
                                        QDateTime(QDate(1997, 9, 15), QTime(4, 0), Qt::UTC),
                                        QDateTime(QDate(2028, 9, 14), QTime(4, 0), Qt::UTC),
                                        {u"client transfer prohibited"_s, u"active"_s}};

// At 54 characters it is well beyond the 19 of the widest entry that still sets the column.
const QString longEntry = u"Bitte prüfen Sie die folgenden Namen für unsere Firma:"_s;

// The table's names, one of each kind of answer.
const QList<AnswerRecord> results{
    result(u"frei.de"_s, u"frei.de"_s, Answer::Free, AnswerSource::Rdap, 152ms),
    result(u"vergeben.com"_s, u"vergeben.com"_s, Answer::Registered, AnswerSource::Whois, 1204ms, QString(),
           heldAtExample),
    result(u"kein name.de"_s, QString(), Answer::Syntax, AnswerSource::None, 0ms),
    result(u"www.frei.de"_s, QString(), Answer::Syntax, AnswerSource::None, 0ms,
           u"Ungültiger Domainname: meinten Sie frei.de?"_s),
    result(u"beispiel.xyz"_s, QString(), Answer::UnsupportedSuffix, AnswerSource::None, 0ms),
    result(u"Müller.de"_s, u"xn--mller-kva.de"_s, Answer::Free, AnswerSource::Cache, 0ms),
    result(u"unklar.net"_s, u"unklar.net"_s, Answer::Unknown, AnswerSource::Rdap, 10000ms, u"Antwort 503"_s),
    result(u"\"a,b\".de"_s, QString(), Answer::Syntax, AnswerSource::None, 0ms),
    // What a spreadsheet would run as a formula.
    result(u"=HYPERLINK(\"x\",\"y\")"_s, QString(), Answer::Syntax, AnswerSource::None, 0ms),
    result(u"-1+2"_s, QString(), Answer::Syntax, AnswerSource::None, 0ms),
    result(u"@SUM(A1)"_s, QString(), Answer::Syntax, AnswerSource::None, 0ms),
    result(u"+a.de"_s, QString(), Answer::Syntax, AnswerSource::None, 0ms),
    // Characters JSON writes escaped; only a registrar's name is left of its details.
    result(u"tab\tand\u0001\\.de"_s, QString(), Answer::Syntax, AnswerSource::None, 0ms),
    result(u"nur-registrar.org"_s, u"nur-registrar.org"_s, Answer::Registered, AnswerSource::Rdap, 80ms, QString(),
           {u"=Registrar"_s, {}, {}, {}}),
    // Far wider than a name: it takes its own room, and the column keeps its width.
    result(longEntry, QString(), Answer::Syntax, AnswerSource::None, 0ms),
    result(u"a.de"_s, u"a.de"_s, Answer::Free, AnswerSource::Rdap, 3ms),
};

} // namespace

class TestResultFormat : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    // Holds the escaping against a second writer, so that the expected bytes need not be spelled
    // out by hand.
    void jsonStringsAsQtWritesThem_data();
    void jsonStringsAsQtWritesThem();
};

// The same results in three forms. In CSV a comma or quote puts the field in quotes and doubles
// the quotes inside: "a,b".de becomes """a,b"".de". A field starting with =, +, - or @ gets an
// apostrophe first, inside any quotes, and that goes for the registrar as well as the name. JSON
// leaves such text as it is. Missing values are empty in CSV and null in JSON; a record with
// nothing but a registrar still gets a details object, with an empty status array.
void TestResultFormat::lines_data()
{
    QTest::addColumn<ResultFormat::Kind>("kind");
    // The whole output in one string, so that header, order and line ends are compared too.
    QTest::addColumn<QString>("output");

    // The column is 19 characters wide, set by the HYPERLINK entry, and 2 blanks follow: frei.de
    // has 7 characters and gets 14 blanks. Characters count, not UTF-8 bytes, so Müller.de gets
    // 12, and a tab counts as one. The long entry is followed by just the 2 blanks. A reason
    // replaces the standard sentence for an invalid name, but the "Antwort 503" of unklar.net is
    // not shown.
    QTest::newRow("text") << ResultFormat::Kind::Text
                          << u"frei.de              Ist noch verfügbar!\n"
                             "vergeben.com         Ist schon vergeben...\n"
                             "kein name.de         Ungültiger Domainname.\n"
                             "www.frei.de          Ungültiger Domainname: meinten Sie frei.de?\n"
                             "beispiel.xyz         Ungültiger Domainsuffix (nur DE/COM/NET/ORG/INFO/BIZ/WS/AG/US/AS)\n"
                             "Müller.de            Ist noch verfügbar!\n"
                             "unklar.net           FEHLER BEI DER DOMAINPRÜFUNG\n"
                             "\"a,b\".de             Ungültiger Domainname.\n"
                             "=HYPERLINK(\"x\",\"y\")  Ungültiger Domainname.\n"
                             "-1+2                 Ungültiger Domainname.\n"
                             "@SUM(A1)             Ungültiger Domainname.\n"
                             "+a.de                Ungültiger Domainname.\n"
                             "tab\tand\u0001\\.de         Ungültiger Domainname.\n"
                             "nur-registrar.org    Ist schon vergeben...\n"
                             "Bitte prüfen Sie die folgenden Namen für unsere Firma:  Ungültiger Domainname.\n"
                             "a.de                 Ist noch verfügbar!\n"_s;
    // RFC 4180: CR LF after every line.
    QTest::newRow("csv") << ResultFormat::Kind::Csv
                         << u"name,ace,answer,source,ms,reason,registrar,registered,expires,status\r\n"
                            "frei.de,frei.de,free,rdap,152,,,,,\r\n"
                            "vergeben.com,vergeben.com,registered,whois,1204,,\"Example Registrar, Inc.\","
                            "1997-09-15T04:00:00Z,2028-09-14T04:00:00Z,\"client transfer prohibited, active\"\r\n"
                            "kein name.de,,invalid,,0,,,,,\r\n"
                            "www.frei.de,,invalid,,0,Ungültiger Domainname: meinten Sie frei.de?,,,,\r\n"
                            "beispiel.xyz,,unsupported,,0,,,,,\r\n"
                            "Müller.de,xn--mller-kva.de,free,cache,0,,,,,\r\n"
                            "unklar.net,unklar.net,unknown,rdap,10000,Antwort 503,,,,\r\n"
                            "\"\"\"a,b\"\".de\",,invalid,,0,,,,,\r\n"
                            "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\",,invalid,,0,,,,,\r\n"
                            "'-1+2,,invalid,,0,,,,,\r\n"
                            "'@SUM(A1),,invalid,,0,,,,,\r\n"
                            "'+a.de,,invalid,,0,,,,,\r\n"
                            "tab\tand\u0001\\.de,,invalid,,0,,,,,\r\n"
                            "nur-registrar.org,nur-registrar.org,registered,rdap,80,,'=Registrar,,,\r\n"
                            "Bitte prüfen Sie die folgenden Namen für unsere Firma:,,invalid,,0,,,,,\r\n"
                            "a.de,a.de,free,rdap,3,,,,,\r\n"_s;
    // The keys in the documented order.
    QTest::newRow("json") << ResultFormat::Kind::Json
                          << uR"json({"name":"frei.de","ace":"frei.de","answer":"free","source":"rdap","ms":152,"reason":null,"details":null}
{"name":"vergeben.com","ace":"vergeben.com","answer":"registered","source":"whois","ms":1204,"reason":null,"details":{"registrar":"Example Registrar, Inc.","registered":"1997-09-15T04:00:00Z","expires":"2028-09-14T04:00:00Z","status":["client transfer prohibited","active"]}}
{"name":"kein name.de","ace":null,"answer":"invalid","source":null,"ms":0,"reason":null,"details":null}
{"name":"www.frei.de","ace":null,"answer":"invalid","source":null,"ms":0,"reason":"Ungültiger Domainname: meinten Sie frei.de?","details":null}
{"name":"beispiel.xyz","ace":null,"answer":"unsupported","source":null,"ms":0,"reason":null,"details":null}
{"name":"Müller.de","ace":"xn--mller-kva.de","answer":"free","source":"cache","ms":0,"reason":null,"details":null}
{"name":"unklar.net","ace":"unklar.net","answer":"unknown","source":"rdap","ms":10000,"reason":"Antwort 503","details":null}
{"name":"\"a,b\".de","ace":null,"answer":"invalid","source":null,"ms":0,"reason":null,"details":null}
{"name":"=HYPERLINK(\"x\",\"y\")","ace":null,"answer":"invalid","source":null,"ms":0,"reason":null,"details":null}
{"name":"-1+2","ace":null,"answer":"invalid","source":null,"ms":0,"reason":null,"details":null}
{"name":"@SUM(A1)","ace":null,"answer":"invalid","source":null,"ms":0,"reason":null,"details":null}
{"name":"+a.de","ace":null,"answer":"invalid","source":null,"ms":0,"reason":null,"details":null}
{"name":"tab\tand\u0001\\.de","ace":null,"answer":"invalid","source":null,"ms":0,"reason":null,"details":null}
{"name":"nur-registrar.org","ace":"nur-registrar.org","answer":"registered","source":"rdap","ms":80,"reason":null,"details":{"registrar":"=Registrar","registered":null,"expires":null,"status":[]}}
{"name":"Bitte prüfen Sie die folgenden Namen für unsere Firma:","ace":null,"answer":"invalid","source":null,"ms":0,"reason":null,"details":null}
{"name":"a.de","ace":"a.de","answer":"free","source":"rdap","ms":3,"reason":null,"details":null}
)json"_s;
}

void TestResultFormat::lines()
{
    QFETCH(ResultFormat::Kind, kind);
    QFETCH(QString, output);
    ResultFormat format(kind);
    // All names are announced before the first line is made. The widest one that counts is the
    // ninth, yet the first line is already padded for it; announced any later, it would leave the
    // lines above too narrow.
    for (const AnswerRecord& result : results)
        format.expect(result.name);
    // Empty for text and JSON, whose expected output starts with the first result; CSV has its
    // column names here.
    QByteArray printed = format.header();
    // A line brings its own end, LF or CR LF depending on the kind, so nothing is put between
    // them.
    for (const AnswerRecord& result : results)
        printed += format.line(result);
    // Decoded so that a mismatch can be read in the report.
    QCOMPARE(QString::fromUtf8(printed), output);
}

void TestResultFormat::jsonStringsAsQtWritesThem_data()
{
    QTest::addColumn<QString>("entry");

    QString controls;
    for (char16_t c = 0; c < 0x20; ++c)
        controls += QChar(c);
    QTest::newRow("controls") << controls;
    // The slash may be written with or without a backslash in JSON; the row fixes it to what Qt
    // does.
    QTest::newRow("quote and backslash") << u"a\"b\\c/d"_s;
    // The delete character is a control character too, but lies outside the range that must be
    // escaped.
    QTest::newRow("delete") << u"a\x7f"_s;
    // Valid unescaped in JSON, though some programs take them for line ends, which matters for
    // output with one object per line.
    QTest::newRow("line separators") << u"a\u2028b\u2029c"_s;
    QTest::newRow("umlauts") << u"Müller.de"_s;
    // Two UTF-16 units that have to be written together as one character.
    QTest::newRow("beyond the BMP") << u"😀.de"_s;
    // Half a pair has no valid UTF-8 form, so what Qt writes in its place is the measure.
    QTest::newRow("lone surrogate") << QString(QChar(0xd800)) + u"x"_s;
}

// Any entry at all, as Qt's own writer would give it.
void TestResultFormat::jsonStringsAsQtWritesThem()
{
    QFETCH(QString, entry);
    // No expect() beforehand, as JSON has no column to align. The empty braces stand for no source
    // and zero milliseconds, which come out as null and 0.
    const QByteArray line = ResultFormat(ResultFormat::Kind::Json).line(result(entry, QString(), Answer::Syntax, {}, {}));
    // The string is wrapped in an array because a document cannot hold a bare one. Compact form
    // gives ["a.de"], and dropping the first and last byte leaves the string with its quotes.
    const QByteArray qt = QJsonDocument(QJsonArray{entry}).toJson(QJsonDocument::Compact);
    QCOMPARE(line, "{\"name\":" + qt.sliced(1, qt.size() - 2)
                       + ",\"ace\":null,\"answer\":\"invalid\",\"source\":null,\"ms\":0,\"reason\":null,\"details\":null}\n");
}

// Formatting needs no event loop, so no application object is created.
QTEST_APPLESS_MAIN(TestResultFormat)
#include "tst_resultformat.moc"

/*
 * Checks that a registrar, a creation date, an expiry date and a list of statuses are read alike
 * from an RDAP JSON object and from the text of a WHOIS reply. Each slot ending in _data fills a
 * table, and Qt Test then runs the slot of the same name once per row, fetching the columns by
 * their names. The rdap and whois rows compare whole RegistrationDetails values, so a field that
 * ought to stay empty is checked as well. The dates and statuses rows try the conversion of a
 * single value on its own.
 */
#include "service/lookup/RdapDetails.h"
#include "service/lookup/WhoisDetails.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

// Test tables keep their cells by meta type, so a column of this struct needs the declaration,
// which must stand outside any namespace.
Q_DECLARE_METATYPE(RegistrationDetails)

namespace {

// Months count from 1 and the time defaults to midnight, so utc(2026, 12, 18) is the start of that
// day in UTC. Rows that need milliseconds add them with addMSecs.
QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

} // namespace

class TestRegistrationDetails : public QObject
{
    Q_OBJECT

private slots:
    void rdap_data();
    void rdap();
    void whois_data();
    void whois();
    void dates_data();
    void dates();
    void statuses_data();
    void statuses();
};

void TestRegistrationDetails::rdap_data()
{
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<RegistrationDetails>("details");

    // The registrant comes first and has an fn too, so the entity must be picked by its role.
    // Within the vCard, fn follows version and has to be found by name, and its blanks are
    // trimmed. The event about the database update fills no field, and the fraction .123 survives
    // as 123 ms.
    QTest::newRow("gTLD registry")
        << QByteArray(R"({"objectClassName":"domain","ldhName":"EXAMPLE.COM",
            "status":["client delete prohibited","client transfer prohibited","active"],
            "entities":[{"objectClassName":"entity","roles":["registrant"],
                         "vcardArray":["vcard",[["fn",{},"text","Inhaber"]]]},
                        {"objectClassName":"entity","handle":"376","roles":["registrar"],
                         "vcardArray":["vcard",[["version",{},"text","4.0"],["fn",{},"text","  RESERVED-Internet Assigned Numbers Authority "]]]}],
            "events":[{"eventAction":"registration","eventDate":"1995-08-14T04:00:00Z"},
                      {"eventAction":"expiration","eventDate":"2026-08-13T04:00:00.123Z"},
                      {"eventAction":"last update of RDAP database","eventDate":"2026-12-18T22:31:05Z"}]})")
        << RegistrationDetails{u"RESERVED-Internet Assigned Numbers Authority"_s, utc(1995, 8, 14, 4),
                               utc(2026, 8, 13, 4).addMSecs(123),
                               {u"client delete prohibited"_s, u"client transfer prohibited"_s, u"active"_s}};
    // DENIC tells only the status and when the name last changed.
    QTest::newRow("status alone")
        << QByteArray(R"({"objectClassName":"domain","ldhName":"denic.de","status":["active","active"],
            "events":[{"eventAction":"last changed","eventDate":"2020-05-05T11:12:13+02:00"}]})")
        << RegistrationDetails{QString(), {}, {}, {u"active"_s}};
    // Noon at +02:00 is 10:00 UTC; the offset must be applied, not dropped.
    QTest::newRow("dates in a zone") << QByteArray(R"({"events":[{"eventAction":"registration",
                                            "eventDate":"2001-02-03T12:00:00+02:00"}]})")
                                     << RegistrationDetails{QString(), utc(2001, 2, 3, 10), {}, {}};
    // The handle is no substitute for a missing name: the registrar stays empty.
    QTest::newRow("registrar without a vCard")
        << QByteArray(R"({"entities":[{"roles":["registrar"],"handle":"9"}]})") << RegistrationDetails{};
    // A string where a list belongs, an object where a list belongs, a date in words and an event
    // with no date each leave their field empty without spoiling the read.
    QTest::newRow("what is no date, no list, no text")
        << QByteArray(R"({"status":"active","entities":{"roles":["registrar"]},
            "events":[{"eventAction":"registration","eventDate":"gestern"},{"eventAction":"expiration"}]})")
        << RegistrationDetails{};
    // Of the four entries the number, the empty string and the object are skipped, and the one
    // usable text after them is still taken.
    QTest::newRow("a status that is no text") << QByteArray(R"({"status":[1,"",{"a":1},"server hold"]})")
                                              << RegistrationDetails{QString(), {}, {}, {u"server hold"_s}};
}

void TestRegistrationDetails::rdap()
{
    QFETCH(QByteArray, object);
    QFETCH(RegistrationDetails, details);
    const QJsonDocument document = QJsonDocument::fromJson(object);
    // Without this check a typo in a row's JSON would give an empty object, and rows expecting
    // empty details would pass for the wrong reason.
    QVERIFY(document.isObject());
    QCOMPARE(RdapDetails::read(document.object()), details);
}

void TestRegistrationDetails::whois_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<RegistrationDetails>("details");

    // Lines are indented and end in CR LF, while the other rows use a bare LF. "Registrar WHOIS
    // Server" stands before "Registrar", so a key has to match as a whole and not by its
    // beginning. The update date is not reported, and each status loses its address and is split
    // into words.
    QTest::newRow("Verisign")
        << QByteArray("   Domain Name: EXAMPLE.COM\r\n"
                      "   Registry Domain ID: 2336799_DOMAIN_COM-VRSN\r\n"
                      "   Registrar WHOIS Server: whois.iana.org\r\n"
                      "   Updated Date: 2024-08-14T07:01:34Z\r\n"
                      "   Creation Date: 1995-08-14T04:00:00Z\r\n"
                      "   Registry Expiry Date: 2025-08-13T04:00:00Z\r\n"
                      "   Registrar: RESERVED-Internet Assigned Numbers Authority\r\n"
                      "   Registrar IANA ID: 376\r\n"
                      "   Domain Status: clientDeleteProhibited https://icann.org/epp#clientDeleteProhibited\r\n"
                      "   Domain Status: clientTransferProhibited https://icann.org/epp#clientTransferProhibited\r\n"
                      "   Name Server: A.IANA-SERVERS.NET\r\n")
        << RegistrationDetails{u"RESERVED-Internet Assigned Numbers Authority"_s, utc(1995, 8, 14, 4),
                               utc(2025, 8, 13, 4), {u"client delete prohibited"_s, u"client transfer prohibited"_s}};
    // The registry's date wins by its key, not by its place: 2029-06-30 is expected although
    // 2030-01-01 was read first.
    QTest::newRow("registrar's expiry after the registry's")
        << QByteArray("Registrar Registration Expiration Date: 2030-01-01T00:00:00Z\n"
                      "Registry Expiry Date: 2029-06-30T00:00:00.0Z\n"
                      "Domain Status: ok https://icann.org/epp#ok\n")
        << RegistrationDetails{QString(), {}, utc(2029, 6, 30), {u"active"_s}};
    // With no registry date to prefer, the registrar's own serves as the expiry.
    QTest::newRow("the registrar's alone")
        << QByteArray("Registrar Registration Expiration Date: 2030-01-01T00:00:00Z\n")
        << RegistrationDetails{QString(), {}, utc(2030, 1, 1), {}};
    // The date of the last change must not pass for a creation date, so both dates stay empty.
    QTest::newRow("DENIC") << QByteArray("Domain: beispiel.de\nNserver: ns1.beispiel.de\nStatus: connect\n"
                                         "Changed: 2020-05-05T11:12:13+02:00\n")
                           << RegistrationDetails{QString(), {}, {}, {u"connect"_s}};
    // Other keys lead to the same fields here. ACTIVE keeps its capitals and is not split at each
    // of them, whereas pendingDelete becomes "pending delete".
    QTest::newRow("older wording and dates")
        << QByteArray("Domain Name: beispiel.as\nSponsoring Registrar: Beispiel Registrar\n"
                      "Created On: 15-Sep-1997\nExpiration Date: 2026-12-18 22:31:05\n"
                      "Status: ACTIVE\nStatus: pendingDelete\n")
        << RegistrationDetails{u"Beispiel Registrar"_s, utc(1997, 9, 15), utc(2026, 12, 18, 22, 31, 5),
                               {u"ACTIVE"_s, u"pending delete"_s}};
    // A value that cannot be read does not occupy the field, so the next line with the same key
    // still counts.
    QTest::newRow("a date that is none, then one")
        << QByteArray("Creation Date: before 1995\nCreation Date: 1994-01-02\n")
        << RegistrationDetails{QString(), utc(1994, 1, 2), {}, {}};
    QTest::newRow("nothing of it") << QByteArray("Domain Name: beispiel.biz\n") << RegistrationDetails{};
}

void TestRegistrationDetails::whois()
{
    QFETCH(QByteArray, reply);
    QFETCH(RegistrationDetails, details);
    QCOMPARE(WhoisDetails::read(reply), details);
}

// Text that is no date must give an invalid QDateTime, which compares equal to the default one in
// the last three rows.
void TestRegistrationDetails::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("date");

    QTest::newRow("RFC 3339") << u"2026-12-18T22:31:05Z"_s << utc(2026, 12, 18, 22, 31, 5);
    QTest::newRow("fraction") << u"2026-12-18T22:31:05.5Z"_s << utc(2026, 12, 18, 22, 31, 5).addMSecs(500);
    QTest::newRow("offset") << u"2026-12-18T22:31:05+01:00"_s << utc(2026, 12, 18, 21, 31, 5);
    // Qt by itself takes ISO text without a zone as local time, which would make the result depend
    // on the machine.
    QTest::newRow("no zone is UTC") << u"2026-12-18T22:31:05"_s << utc(2026, 12, 18, 22, 31, 5);
    QTest::newRow("blank for T") << u"2026-12-18 22:31:05"_s << utc(2026, 12, 18, 22, 31, 5);
    QTest::newRow("day alone") << u"2026-12-18"_s << utc(2026, 12, 18);
    QTest::newRow("day-month-year") << u"18-Dec-2026"_s << utc(2026, 12, 18);
    QTest::newRow("words") << u"im Dezember"_s << QDateTime();
    // The day must be refused, not carried over into March.
    QTest::newRow("no such day") << u"2026-02-30"_s << QDateTime();
    QTest::newRow("empty") << QString() << QDateTime();
}

void TestRegistrationDetails::dates()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, date);
    QCOMPARE(WhoisDetails::dateOf(text), date);
}

void TestRegistrationDetails::statuses_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("status");

    // The address goes, and the capital starts a new lower-case word: clientHold gives "client
    // hold".
    QTest::newRow("EPP with its address") << u"clientHold https://icann.org/epp#clientHold"_s << u"client hold"_s;
    QTest::newRow("EPP in parentheses") << u"serverTransferProhibited (https://icann.org/epp)"_s
                                        << u"server transfer prohibited"_s;
    // EPP's "ok" is the one code here that is replaced by another word, so that it matches RDAP's
    // "active".
    QTest::newRow("ok") << u"ok"_s << u"active"_s;
    QTest::newRow("one word") << u"connect"_s << u"connect"_s;
    // Free text keeps its capital and its full stop; only the double blank shrinks to one.
    QTest::newRow("a sentence") << u"Registered until  renewal date."_s << u"Registered until renewal date."_s;
    // Words already apart come back unchanged, so both sources end in the same spelling.
    QTest::newRow("RDAP's own words") << u"client transfer prohibited"_s << u"client transfer prohibited"_s;
}

void TestRegistrationDetails::statuses()
{
    QFETCH(QString, value);
    QFETCH(QString, status);
    QCOMPARE(WhoisDetails::statusOf(value), status);
}

// No application object is created; these tests only convert values and need no event loop.
QTEST_APPLESS_MAIN(TestRegistrationDetails)
#include "tst_registrationdetails.moc"

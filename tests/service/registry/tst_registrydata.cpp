/*
 * Checks how the RDAP bootstrap JSON is read, how it is joined with the program's own tables into
 * one record per TLD, and which copy of it on disk serves. It also checks how a suffix option and
 * a typed name are read against that data. Most tests are tables: a _data slot gives the rows, and
 * the slot of the same name turns the outcome into one string, so that a success and a failure
 * compare alike. Qt Test runs initTestCase first, which the others depend on: it moves the state
 * folder into a temporary one and loads the data that the suffix and name tests share.
 */
#include "service/registry/DomainName.h"
#include "service/registry/RegistryData.h"
#include "service/registry/RegistryDataFiles.h"
#include "service/registry/SuffixChoice.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened gives an empty array, which RdapBootstrap::read then rejects with a
// reason, so the test fails with a text.
QByteArray builtInBootstrap()
{
    QFile file(RegistryDataFiles::builtInBootstrap());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A bootstrap of IANA's shape: each service a list of TLDs and a list of URLs.
QByteArray bootstrapOf(const QString& publication, const QList<std::pair<QStringList, QStringList>>& services)
{
    // One service becomes [["com","net"],["URL"]]: the join puts the inner quotes and commas, the
    // pattern the outer ones. Nothing is escaped, so the strings passed in must hold no quote or
    // backslash. An empty publication is written as an empty string, not left out.
    QStringList written;
    for (const auto& [tlds, urls] : services)
        written.append(u"[[\"%1\"],[\"%2\"]]"_s.arg(tlds.join(u"\",\""_s), urls.join(u"\",\""_s)));
    return u"{\"version\":\"1.0\",\"publication\":\"%1\",\"services\":[%2]}"_s.arg(publication, written.join(u','))
        .toUtf8();
}

// The second URL has no slash at its end, while the expected bases have one: reading adds it.
const QList<std::pair<QStringList, QStringList>> threeTlds{
    {{u"com"_s, u"net"_s}, {u"https://rdap.example/v1/"_s}},
    {{u"org"_s}, {u"https://rdap.example.org/rdap"_s}},
};

} // namespace

class TestRegistryData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void builtInDataCoversEveryTld();
    void bootstrapIsRead_data();
    void bootstrapIsRead();
    void tablesShapeTheRecords_data();
    void tablesShapeTheRecords();
    void newestCopyServes_data();
    void newestCopyServes();
    void suffixesAreChosen_data();
    void suffixesAreChosen();
    void namesReadUnderEverySuffix_data();
    void namesReadUnderEverySuffix();

private:
    // Stands in for the user's cache while the tests run, and is deleted with the test object.
    QTemporaryDir m_cache;
    // Set once in initTestCase and only read afterwards; the suffix and name tests would pass on a
    // null pointer without it.
    std::shared_ptr<const RegistryData> m_data;
};

// A failure in here makes Qt Test skip all the other tests, so none of them runs with the real
// state folder.
void TestRegistryData::initTestCase()
{
    QVERIFY(m_cache.isValid());
    // The state folder a refreshed copy goes to, the user's cache, is this test's own.
    qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8());
    // Cleared so that a value inherited from the environment cannot have a say in where the state
    // folder is.
    qunsetenv("STATE_DIRECTORY");
    m_data = RegistryData::shipped();
}

// Goes the whole way by hand, from the file's bytes through read and build. The expected
// publication, the count and the German description belong to the built-in file and tables:
// replacing those means changing them here and in newestCopyServes.
void TestRegistryData::builtInDataCoversEveryTld()
{
    const Result<RdapBootstrap> bootstrap = RdapBootstrap::read(builtInBootstrap());
    QVERIFY2(bootstrap, qPrintable(bootstrap.reason()));
    QCOMPARE(bootstrap->publication(), QDateTime(QDate(2026, 7, 23), QTime(2, 0, 3), Qt::UTC));
    // Built under the built-in file's own path, for which the description below ends in
    // "(eingebaut)".
    const Result<RegistryData> data = RegistryData::build(*bootstrap, RegistryDataFiles::builtInBootstrap());
    QVERIFY2(data, qPrintable(data.reason()));
    QCOMPARE(data->tlds().size(), 1438);
    // A TLD counts as having RDAP when its record has a base, whether that came from the bootstrap
    // or from a table. The limit is a floor, not an exact number: of 1438 TLDs up to 238 may be
    // without one.
    const auto withRdap = std::count_if(data->tlds().cbegin(), data->tlds().cend(),
                                        [](const TldRecord& tld) { return !tld.rdapBase.isEmpty(); });
    QVERIFY2(withRdap >= 1200, qPrintable(QString::number(withRdap)));
    QCOMPARE(data->describeBootstrap(), u"IANA-RDAP-Verzeichnis vom 23.07.2026 (eingebaut)"_s);
}

// A success is written as tld=base pairs sorted by TLD, followed by tld=http for those that offer
// plain http alone. A failure row holds just the beginning of the reason.
void TestRegistryData::bootstrapIsRead_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("result"); // TLDs and their bases, or the failure's start

    QTest::newRow("three TLDs") << bootstrapOf(u"2027-01-01T00:00:00Z"_s, threeTlds)
                                << u"com=https://rdap.example/v1/ net=https://rdap.example/v1/ "
                                   "org=https://rdap.example.org/rdap/"_s;
    // kg stands last, after org, because it is missing from tlds() and comes from plainHttp().
    QTest::newRow("plain http is not asked")
        << bootstrapOf(u"2027-01-01T00:00:00Z"_s,
                       threeTlds + QList<std::pair<QStringList, QStringList>>{{{u"kg"_s}, {u"http://rdap.kg/"_s}}})
        << u"com=https://rdap.example/v1/ net=https://rdap.example/v1/ org=https://rdap.example.org/rdap/ kg=http"_s;
    // The https URL is taken although the http one is listed first, and mg is then not reported as
    // plain http.
    QTest::newRow("https beside http")
        << bootstrapOf(u"2027-01-01T00:00:00Z"_s,
                       threeTlds
                           + QList<std::pair<QStringList, QStringList>>{
                               {{u"mg"_s}, {u"http://rdap.mg/"_s, u"https://rdap.mg/"_s}}})
        << u"com=https://rdap.example/v1/ mg=https://rdap.mg/ net=https://rdap.example/v1/ "
           "org=https://rdap.example.org/rdap/"_s;
    QTest::newRow("empty") << QByteArray() << u"Das RDAP-Verzeichnis ist unbrauchbar: kein JSON-Objekt"_s;
    // Cuts the real file in the middle of its JSON. first() needs at least that many bytes, so the
    // built-in file must stay longer than 30000.
    QTest::newRow("cut short") << builtInBootstrap().first(30000) << u"Das RDAP-Verzeichnis ist unbrauchbar: kein JSON"_s;
    QTest::newRow("an HTML page") << "<html><body>Not found</body></html>"_ba
                                  << u"Das RDAP-Verzeichnis ist unbrauchbar: kein JSON-Objekt"_s;
    // Well-formed, with a date and a service, and still refused: a directory that lacks .com is
    // not accepted as complete.
    QTest::newRow("without com")
        << bootstrapOf(u"2027-01-01T00:00:00Z"_s, {{{u"net"_s, u"org"_s}, {u"https://rdap.example/"_s}}})
        << u"Das RDAP-Verzeichnis ist unbrauchbar: ohne .com."_s;
    QTest::newRow("without services") << "{\"publication\":\"2027-01-01T00:00:00Z\"}"_ba
                                      << u"Das RDAP-Verzeichnis ist unbrauchbar: ohne Dienste."_s;
    QTest::newRow("without publication") << bootstrapOf(QString(), threeTlds)
                                         << u"Das RDAP-Verzeichnis ist unbrauchbar: ohne Veröffentlichungsdatum."_s;
    // The one service has its list of TLDs but no second list for the URLs.
    QTest::newRow("a service without URLs") << "{\"publication\":\"2027-01-01T00:00:00Z\",\"services\":[[[\"com\"]]]}"_ba
                                            << u"Das RDAP-Verzeichnis ist unbrauchbar: ein Dienst ohne"_s;
}

// A row that should succeed but fails ends in the first branch, where its pairs do not match the
// reason, so the test fails there and prints the reason.
void TestRegistryData::bootstrapIsRead()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, result);
    const Result<RdapBootstrap> bootstrap = RdapBootstrap::read(json);
    if (!bootstrap) {
        QVERIFY2(bootstrap.reason().startsWith(result), qPrintable(bootstrap.reason()));
        return;
    }
    QStringList read;
    QStringList tlds = bootstrap->tlds();
    // Sorted here, so that the rows do not depend on the order in which tlds() returns them.
    tlds.sort();
    for (const QString& tld : std::as_const(tlds))
        read.append(tld + u'=' + bootstrap->baseOf(tld).toString());
    for (const QString& tld : bootstrap->plainHttp())
        read.append(tld + u"=http"_s);
    QCOMPARE(read.join(u' '), result);
}

// The bootstrap used here lists few TLDs, so the rows show which values come from the tables: de
// has a base without being listed, and com takes its base from the bootstrap but its WHOIS host
// from the table.
void TestRegistryData::tablesShapeTheRecords_data()
{
    QTest::addColumn<QString>("tld");
    QTest::addColumn<QString>("rdap");     // the base asked, or why none is
    QTest::addColumn<QString>("whois");
    QTest::addColumn<QString>("canary");

    QTest::newRow("in the bootstrap") << u"com"_s << u"https://rdap.example/v1/"_s << u"whois.verisign-grs.com"_s
                                      << u"verisign.com"_s;
    // Neither a base nor a reason for leaving one out, so the expected text is empty.
    QTest::newRow("a new gTLD") << u"aaa"_s << QString() << u"whois.nic.aaa"_s << u"nic.aaa"_s;
    QTest::newRow("a ccTLD that IANA does not list")
        << u"de"_s << u"https://rdap.denic.de/"_s << u"whois.denic.de"_s << u"denic.de"_s;
    QTest::newRow("unlisted, on a shared server")
        << u"io"_s << u"https://rdap.identitydigital.services/rdap/"_s << u"whois.nic.io"_s << u"nic.io"_s;
    // The bootstrap of this test does give .co a URL; the reason in the table wins over it.
    QTest::newRow("404 for a registered name")
        << u"co"_s << u"404 for google.co, a registered name; probe 2026-10-08 (2026-10-08)"_s
        << u"whois.registry.co"_s << u"nic.co"_s;
    QTest::newRow("200 for every name")
        << u"my"_s << u"200 for every name, made-up ones too; probe 2026-10-08 (2026-10-08)"_s
        << u"whois.mynic.my"_s << u"nic.my"_s;
    QTest::newRow("without any service") << u"va"_s << QString() << QString() << u"nic.va"_s;
    // A TLD unknown to the tables still gets a record: the base from the bootstrap, no WHOIS host,
    // and a canary made of "nic." and the TLD.
    QTest::newRow("not in the table, only in the bootstrap")
        << u"avelintest"_s << u"https://rdap.example.org/rdap/"_s << QString() << u"nic.avelintest"_s;
}

void TestRegistryData::tablesShapeTheRecords()
{
    QFETCH(QString, tld);
    QFETCH(QString, rdap);
    QFETCH(QString, whois);
    QFETCH(QString, canary);
    // A bootstrap that lists .co and .my as well: their rows leave them out all the same.
    const Result<RdapBootstrap> bootstrap = RdapBootstrap::read(bootstrapOf(
        u"2027-01-01T00:00:00Z"_s,
        threeTlds
            + QList<std::pair<QStringList, QStringList>>{
                {{u"co"_s, u"my"_s, u"avelintest"_s}, {u"https://rdap.example.org/rdap/"_s}}}));
    QVERIFY(bootstrap);
    const Result<RegistryData> data = RegistryData::build(*bootstrap, u"test"_s);
    QVERIFY2(data, qPrintable(data.reason()));
    // Points into data, which has to live as long as the record is used.
    const TldRecord* record = data->find(tld);
    QVERIFY(record);
    // One column serves both cases: the base if there is one, otherwise the reason for its
    // absence. With neither, as for aaa and va, both sides are empty.
    QCOMPARE(record->rdapBase.isEmpty() ? record->rdapLeftOut : record->rdapBase.toString(), rdap);
    QCOMPARE(record->whoisHost, whois);
    QCOMPARE(record->canary, canary);
}

// A refreshed copy serves only if it can be read and is newer than the built-in one.
void TestRegistryData::newestCopyServes_data()
{
    QTest::addColumn<QByteArray>("refreshed"); // empty: none
    QTest::addColumn<QString>("publication");

    QTest::newRow("none refreshed") << QByteArray() << u"2026-07-23T02:00:03Z"_s;
    QTest::newRow("refreshed, newer") << bootstrapOf(u"2027-01-01T00:00:00Z"_s, threeTlds) << u"2027-01-01T00:00:00Z"_s;
    QTest::newRow("refreshed, older") << bootstrapOf(u"2025-01-01T00:00:00Z"_s, threeTlds) << u"2026-07-23T02:00:03Z"_s;
    // The closing brace is missing, so the newer date inside does not help and the built-in copy
    // serves.
    QTest::newRow("refreshed, broken") << "{\"publication\":\"2027-01-01T00:00:00Z\""_ba << u"2026-07-23T02:00:03Z"_s;
}

void TestRegistryData::newestCopyServes()
{
    QFETCH(QByteArray, refreshed);
    QFETCH(QString, publication);
    const QString path = RegistryDataFiles::refreshedBootstrap();
    // Must come before the guard and the writing below: if the path were outside the temporary
    // folder, the test would end here without touching that file.
    QVERIFY(path.startsWith(m_cache.path()));
    // Runs on early returns too, so that no row finds the copy left by the row before.
    const auto removed = qScopeGuard([&path] { QFile::remove(path); });
    if (!refreshed.isEmpty()) {
        QVERIFY(QDir().mkpath(RegistryDataFiles::stateFolder()));
        // The inner block closes the file, and so flushes it, before load() reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(refreshed);
    }
    const std::shared_ptr<const RegistryData> data = RegistryData::load();
    QCOMPARE(data->bootstrap().publication().toString(Qt::ISODate), publication);
    // The program's own tables serve whichever copy does.
    QCOMPARE(data->tlds().size(), 1438);
}

// A single bad entry fails the whole option, as "de,xyzabc" shows; the good ones are not kept.
void TestRegistryData::suffixesAreChosen_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("chosen"); // what name.* stands for, or the failure's start

    // For the wildcard, "all" means these ten suffixes and not every TLD in the data.
    QTest::newRow("all") << u"all"_s << u"de com net org info biz ws us ag as"_s;
    QTest::newRow("ALL") << u"ALL"_s << u"de com net org info biz ws us ag as"_s;
    QTest::newRow("a list, in its order") << u"de,eu,at,ch,com"_s << u"de eu at ch com"_s;
    // Blanks and the leading dot are stripped and case is folded before repeats are dropped, so
    // .DE and de are one suffix, kept at its first place.
    QTest::newRow("blanks, dots, case and a repeat") << u" .DE , eu,de"_s << u"de eu"_s;
    QTest::newRow("second level") << u"co.uk,uk"_s << u"co.uk uk"_s;
    QTest::newRow("internationalised") << u"рф"_s << u"xn--p1ai"_s;
    QTest::newRow("no TLD") << u"de,xyzabc"_s << u"--suffixes erwartet „all“ oder Endungen"_s;
    QTest::newRow("not a public suffix") << u"beispiel.de"_s << u"--suffixes erwartet „all“ oder Endungen"_s;
    QTest::newRow("private section") << u"github.io"_s << u"--suffixes erwartet „all“ oder Endungen"_s;
    QTest::newRow("nobody's names") << u"arpa"_s << u"--suffixes erwartet „all“ oder Endungen"_s;
    QTest::newRow("empty") << u","_s
                           << u"--suffixes erwartet „all“ oder Endungen, getrennt durch Kommas (etwa de,eu,co.uk), "
                              u"mindestens eine."_s;
}

void TestRegistryData::suffixesAreChosen()
{
    QFETCH(QString, option);
    QFETCH(QString, chosen);
    const Result<SuffixChoice> choice = SuffixChoice::parse(option, m_data);
    // The reason is cut to the length of the expected text; left() also accepts a reason that is
    // shorter.
    QCOMPARE(choice ? choice->listed().join(u' ') : choice.reason().left(chosen.size()), chosen);
}

// "syntax" is for names at the wrong depth or too long, "unsupported" for those whose TLD takes no
// registrations here.
void TestRegistryData::namesReadUnderEverySuffix_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("read"); // suffix and TLD, or the rejection

    QTest::newRow("under a TLD") << u"meinname.eu"_s << u"eu eu"_s;
    QTest::newRow("under a second level") << u"meinname.co.uk"_s << u"co.uk uk"_s;
    QTest::newRow("under another second level") << u"meinname.co.at"_s << u"co.at at"_s;
    QTest::newRow("under com.au") << u"meinname.com.au"_s << u"com.au au"_s;
    QTest::newRow("under an IDN TLD") << u"beispiel.рф"_s << u"xn--p1ai xn--p1ai"_s;
    QTest::newRow("under a new gTLD") << u"meinname.berlin"_s << u"berlin berlin"_s;
    QTest::newRow("a public suffix itself") << u"co.uk"_s << u"syntax"_s;
    QTest::newRow("a TLD itself") << u"uk"_s << u"syntax"_s;
    QTest::newRow("below a registered name") << u"www.meinname.de"_s << u"syntax"_s;
    QTest::newRow("below a registered second-level name") << u"www.meinname.co.uk"_s << u"syntax"_s;
    // Private suffixes do not count as suffixes, so this is a name below a registered one under
    // .io.
    QTest::newRow("under a private suffix") << u"meinname.github.io"_s << u"syntax"_s;
    QTest::newRow("under no TLD") << u"meinname.xyzabc"_s << u"unsupported"_s;
    QTest::newRow("under nobody's") << u"meinname.arpa"_s << u"unsupported"_s;
    // No label is over 63 characters, but 63+1+63+1+63+1+60+3 makes 255, and DNS allows 253.
    QTest::newRow("longer than DNS allows")
        << (QString(63, u'a') + u'.' + QString(63, u'b') + u'.' + QString(63, u'c') + u'.' + QString(60, u'd')
            + u".de"_s)
        << u"syntax"_s;
}

void TestRegistryData::namesReadUnderEverySuffix()
{
    QFETCH(QString, entry);
    QFETCH(QString, read);
    // Names under eu or berlin are read here too, although the wildcard list for "all" has
    // neither.
    const DomainName name(entry, SuffixChoice::all(m_data));
    const std::optional<Answer> rejection = name.rejection();
    // The suffix and TLD are read only when there is no rejection. Any rejection other than Syntax
    // shows as "unsupported".
    const QString result = !rejection                      ? name.suffix() + u' ' + name.tld()
                           : rejection == Answer::Syntax   ? u"syntax"_s
                                                           : u"unsupported"_s;
    QCOMPARE(result, read);
}

QTEST_GUILESS_MAIN(TestRegistryData)
#include "tst_registrydata.moc"

/*
 * Fetches the RDAP bootstrap file from a fake IANA server and checks when the local copy is
 * replaced, kept or left as unchanged. It does so at three levels: a single BootstrapRefresh, a
 * BootstrapSchedule that refreshes by itself and sets its next time, and the server program run as
 * a process. init() gives every test and row an empty folder. Within a test the files at and
 * beside m_target are what one refresh leaves for the next.
 */
#include "core/ExitCode.h"
#include "net/CurlMulti.h"
#include "service/registry/BootstrapRefresh.h"
#include "service/registry/BootstrapSchedule.h"
#include "service/registry/RefreshRecord.h"
#include "tests/service/FakeIanaServer.h"
#include "tests/service/OwnCache.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Kind = BootstrapRefresh::Outcome::Kind;
using Behaviour = FakeIanaServer::Behaviour;

namespace {

// One service with all the endings and one address. The template brings the outer quotes and the
// join the inner ones: com and net become ["com","net"]. Both values go into a single arg() call,
// so a percent sign in one is not taken for a placeholder.
QByteArray bootstrapOf(const QString& publication, const QStringList& tlds)
{
    return u"{\"publication\":\"%1\",\"services\":[[[\"%2\"],[\"https://rdap.example/\"]]]}"_s
        .arg(publication, tlds.join(u"\",\""_s))
        .toUtf8();
}

// The two differ in publication date and in .de, so 3 endings against 4. Either is enough to tell
// from the outcome's text or the file which one arrived.
const QByteArray older = bootstrapOf(u"2026-07-23T02:00:03Z"_s, {u"com"_s, u"net"_s, u"org"_s});
const QByteArray newer = bootstrapOf(u"2027-01-02T00:00:00Z"_s, {u"com"_s, u"net"_s, u"org"_s, u"de"_s});

// A missing file reads as empty, so "no copy" can be compared with an empty QByteArray.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces what the file held; its folder must exist. A failed QVERIFY leaves only this helper:
// the test is marked as failed but runs on.
void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestBootstrapRefresh : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void refreshKeepsOnlyWhatReads_data();
    void refreshKeepsOnlyWhatReads();
    void asksOnlyWhetherItChanged();
    void scheduleWaitsForWhatIanaSays_data();
    void scheduleWaitsForWhatIanaSays();
    void programRefreshes_data();
    void programRefreshes();

private:
    BootstrapRefresh::Outcome refresh(const QUrl& source);

    // Held by pointer so that init() can put a new folder in its place; the old one is deleted
    // from the disk with its object.
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_target;
};

// Qt Test calls this before every test function and before every data row, so no row sees the copy
// of another.
void TestBootstrapRefresh::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // In a folder not made yet, as the state folder is on a first refresh.
    m_target = m_folder->filePath(u"avelin/rdap-dns.json"_s);
}

// Runs one refresh into m_target and blocks, with the event loop running, until it reports. If
// nothing comes in 15 s the outcome is Kept with the text "no outcome". Network and refresh are
// made anew for each call, so whatever a second refresh knows of the first must come from outside
// these objects.
BootstrapRefresh::Outcome TestBootstrapRefresh::refresh(const QUrl& source)
{
    CurlMulti network;
    BootstrapRefresh refresh(network, source, m_target);
    // A spy records only what is emitted after it was made, so it comes before start().
    QSignalSpy finished(&refresh, &BootstrapRefresh::finished);
    refresh.start();
    // A slow server's 6 s, and room to spare.
    if (!finished.wait(15000))
        return {Kind::Kept, u"no outcome"_s};
    // The first emission's first argument, unpacked from its QVariant.
    return finished.first().first().value<BootstrapRefresh::Outcome>();
}

void TestBootstrapRefresh::refreshKeepsOnlyWhatReads_data()
{
    QTest::addColumn<Behaviour>("behaviour");
    QTest::addColumn<QByteArray>("served");
    QTest::addColumn<QByteArray>("before"); // empty: no copy yet
    QTest::addColumn<int>("delay");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("says");

    QTest::newRow("first copy") << Behaviour::Serve << newer << QByteArray() << 0 << Kind::Replaced
                                << u"Veröffentlichung vom 02.01.2027 00:00, 4 Endungen"_s;
    QTest::newRow("newer copy") << Behaviour::Serve << newer << older << 0 << Kind::Replaced
                                << u"Veröffentlichung vom 02.01.2027 00:00"_s;
    QTest::newRow("from a slow server") << Behaviour::Serve << newer << older << 6000 << Kind::Replaced
                                        << u"Veröffentlichung vom 02.01.2027 00:00"_s;
    // The first 40 bytes end just after the opening quote and the s of "services". The publication
    // date is complete in them, yet the file must not replace the copy.
    QTest::newRow("broken file") << Behaviour::Serve << newer.first(40) << older << 0 << Kind::Kept
                                 << u"Das RDAP-Verzeichnis ist unbrauchbar: kein JSON-Objekt"_s;
    QTest::newRow("empty file") << Behaviour::Serve << QByteArray() << older << 0 << Kind::Kept
                                << u"Das RDAP-Verzeichnis ist unbrauchbar: kein JSON-Objekt"_s;
    // Well-formed and newer than the copy, but refused all the same: a list without .com does not
    // count as usable.
    QTest::newRow("without com") << Behaviour::Serve
                                 << bootstrapOf(u"2027-01-02T00:00:00Z"_s, {u"net"_s, u"org"_s, u"de"_s}) << older
                                 << 0 << Kind::Kept << u"Das RDAP-Verzeichnis ist unbrauchbar: ohne .com)"_s;
    QTest::newRow("HTML 404") << Behaviour::HtmlNotFound << QByteArray() << older << 0 << Kind::Kept << u"HTTP 404"_s;
    QTest::newRow("server error") << Behaviour::ServerError << QByteArray() << older << 0 << Kind::Kept
                                  << u"HTTP 500"_s;
    // An empty text is contained in every text, so this row leaves the wording open and checks the
    // kind and the file.
    QTest::newRow("reset") << Behaviour::Reset << QByteArray() << older << 0 << Kind::Kept << QString();
    // A failure must not leave a file behind where there was none.
    QTest::newRow("none served, none before") << Behaviour::ServerError << QByteArray() << QByteArray() << 0
                                              << Kind::Kept << u"HTTP 500"_s;
}

void TestBootstrapRefresh::refreshKeepsOnlyWhatReads()
{
    QFETCH(Behaviour, behaviour);
    QFETCH(QByteArray, served);
    QFETCH(QByteArray, before);
    QFETCH(int, delay);
    QFETCH(Kind, kind);
    QFETCH(QString, says);
    // Only a row with an earlier copy gets the folder made for it. In the others the refresh has
    // to create it.
    if (!before.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(m_target).absolutePath()));
        write(m_target, before);
    }
    FakeIanaServer iana;
    iana.behaviour = behaviour;
    iana.body = served;
    iana.delay = std::chrono::milliseconds(delay);

    const BootstrapRefresh::Outcome outcome = refresh(iana.url());
    QCOMPARE(outcome.kind, kind);
    QVERIFY2(outcome.text.contains(says), qPrintable(outcome.text));
    // Byte for byte: a replaced copy is exactly what was served, a kept one exactly what was there
    // before.
    QCOMPARE(contents(m_target), kind == Kind::Replaced ? served : before);
    // Nothing else is left in the folder: no half-written copy beside the old one.
    const QStringList left = QDir(QFileInfo(m_target).absolutePath()).entryList(QDir::Files);
    QVERIFY2(left.size() <= 2 && !left.join(u' ').contains(u".rdap-dns.json"_s), qPrintable(left.join(u' ')));
}

void TestBootstrapRefresh::asksOnlyWhetherItChanged()
{
    FakeIanaServer iana;
    iana.behaviour = Behaviour::NotModified;
    iana.body = newer;
    QCOMPARE(refresh(iana.url()).kind, Kind::Replaced);
    const Kind second = refresh(iana.url()).kind;
    QCOMPARE(second, Kind::Unchanged);
    // One entry per request. The first refresh had no copy and sent no date; the second sent back
    // the date the server had given as Last-Modified, and got Unchanged for it. The file then has
    // to be the one from the first refresh.
    QCOMPARE(iana.ifModifiedSince(), (QByteArrayList{QByteArray(), iana.lastModified}));
    QCOMPARE(contents(m_target), newer);

    // A copy broken meanwhile is fetched whole again.
    write(m_target, "{");
    QCOMPARE(refresh(iana.url()).kind, Kind::Replaced);
    // An empty date means the request was unconditional. With a date the fake could have answered
    // "not modified" and the broken copy would have stayed.
    QCOMPARE(iana.ifModifiedSince().last(), QByteArray());
    QCOMPARE(contents(m_target), newer);

    // So is one from another source, whatever its date there.
    FakeIanaServer other;
    other.behaviour = Behaviour::NotModified;
    other.body = older;
    // Replaced although this file was published in 2026 and the copy in 2027: a change of source
    // counts, not which publication is later.
    QCOMPARE(refresh(other.url()).kind, Kind::Replaced);
    QCOMPARE(other.ifModifiedSince(), QByteArrayList{QByteArray()});
    QCOMPARE(contents(m_target), older);
}

void TestBootstrapRefresh::scheduleWaitsForWhatIanaSays_data()
{
    QTest::addColumn<QByteArray>("cacheControl");
    QTest::addColumn<int>("hours");

    // Hours are max-age divided by 3600, but never less than a day: 172800 gives 48, while 3600
    // would give 1 and becomes 24. Without a max-age it is a day as well.
    QTest::newRow("fresh for a day") << "max-age=86400"_ba << 24;
    QTest::newRow("fresh for two days") << "public, max-age=172800"_ba << 48;
    QTest::newRow("fresh for an hour: still a day") << "max-age=3600"_ba << 24;
    QTest::newRow("no figure: a day") << "no-cache"_ba << 24;
}

void TestBootstrapRefresh::scheduleWaitsForWhatIanaSays()
{
    QFETCH(QByteArray, cacheControl);
    QFETCH(int, hours);
    FakeIanaServer iana;
    iana.body = newer;
    iana.cacheControl = cacheControl;
    BootstrapSchedule schedule(iana.url(), m_target, std::chrono::milliseconds(0));
    QSignalSpy refreshed(&schedule, &BootstrapSchedule::refreshed);
    // wait() gives up after 5 s, so the first refresh has to come by itself soon after the
    // schedule is made.
    QVERIFY(refreshed.wait());
    QCOMPARE(refreshed.first().first().value<BootstrapRefresh::Outcome>().kind, Kind::Replaced);
    const qint64 ahead = QDateTime::currentDateTimeUtc().secsTo(schedule.nextAt());
    // Some time passes between setting the next turn and reading the clock, so up to a minute less
    // is accepted. For 24 hours that is more than 86340 and at most 86400 seconds.
    QVERIFY2(ahead > hours * 3600 - 60 && ahead <= hours * 3600, qPrintable(QString::number(ahead)));

    // One that fails comes again in an hour.
    iana.behaviour = Behaviour::ServerError;
    // Takes away the record beside the copy, not the copy itself: the second schedule must still
    // find a file that its failure could spoil. The first schedule lives on, but its next turn is
    // about a day away and does not interfere.
    QFile::remove(RefreshRecord::besides(m_target));
    BootstrapSchedule failing(iana.url(), m_target, std::chrono::milliseconds(0));
    QSignalSpy failed(&failing, &BootstrapSchedule::refreshed);
    QVERIFY(failed.wait());
    QCOMPARE(failed.first().first().value<BootstrapRefresh::Outcome>().kind, Kind::Kept);
    QCOMPARE(contents(m_target), newer);
    const qint64 retry = QDateTime::currentDateTimeUtc().secsTo(failing.nextAt());
    // The hour for a retry replaces the day, with the same minute of tolerance: more than 3540 and
    // at most 3600 seconds.
    QVERIFY2(retry > 3600 - 60 && retry <= 3600, qPrintable(QString::number(retry)));
}

void TestBootstrapRefresh::programRefreshes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("byEnvironment");
    QTest::addColumn<QByteArray>("served");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");

    // The address is matched up to the colon only, as the fake's port is not known when the rows
    // are made.
    QTest::newRow("named by the environment") << QStringList() << true << newer << ExitCode::success
                                              << u"RDAP-Verzeichnis von http://127.0.0.1:"_s;
    // "IANA" is a placeholder in the rows; the test puts in the fake's address once that server is
    // up.
    QTest::newRow("named by the option") << QStringList{u"--registry-data-url"_s, u"IANA"_s} << false << newer
                                         << ExitCode::success << u"Veröffentlichung vom 02.01.2027 00:00"_s;
    QTest::newRow("broken file") << QStringList{u"--registry-data-url"_s, u"IANA"_s} << false << "{"_ba
                                 << ExitCode::updateFailed << u"das bisherige gilt weiter"_s;
    QTest::newRow("plain http elsewhere")
        << QStringList{u"--registry-data-url"_s, u"http://data.example/dns.json"_s} << false << newer
        << ExitCode::badStart << u"Das RDAP-Verzeichnis kommt nur über https"_s;
    QTest::newRow("off, yet asked to update") << QStringList{u"--registry-data-url"_s, u"off"_s} << false << newer
                                              << ExitCode::badStart << u"--update-registry-data braucht"_s;
}

void TestBootstrapRefresh::programRefreshes()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, byEnvironment);
    QFETCH(QByteArray, served);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    FakeIanaServer iana;
    iana.body = served;
    arguments.replaceInStrings(u"IANA"_s, iana.url().toString());

    QProcess server;
    // Puts the program's cache into this test's folder, so that the file it writes is m_target and
    // can be compared below.
    QProcessEnvironment environment = withCacheIn(m_folder->path());
    // Never IANA's own, whatever the row.
    environment.insert(u"AVELIN_REGISTRY_DATA_URL"_s,
                       byEnvironment ? iana.url().toString() : u"http://127.0.0.1:9/dns.json"_s);
    server.setProcessEnvironment(environment);
    server.start(QStringLiteral(AVELIN_SERVER), QStringList{u"--update-registry-data"_s} + arguments);
    // The fake answers from this event loop, which must keep running meanwhile.
    QTRY_COMPARE_WITH_TIMEOUT(server.state(), QProcess::NotRunning, 15000);
    const QString said = QString::fromUtf8(server.readAllStandardOutput() + server.readAllStandardError());
    QCOMPARE(server.exitCode(), exitCode);
    QVERIFY2(said.contains(says), qPrintable(said));
    // There was no copy before the program ran, so after each kind of failure the file must still
    // be missing.
    QCOMPARE(contents(m_target), exitCode == ExitCode::success ? served : QByteArray());
}

QTEST_GUILESS_MAIN(TestBootstrapRefresh)
#include "tst_bootstraprefresh.moc"

/*
 * Starts the built avelin-check as a process of its own and compares its exit code, stdout and
 * stderr with what a user should see. run() is the way in for all tests here: it hands over the
 * arguments, lets this thread's event loop turn until the program ends, and returns what came out.
 * Where a test needs servers, the fakes or a CheckServer are set up before run() is called, and
 * what the fakes recorded is read after it. Registry files are made in a temporary folder that
 * lives as long as the test function.
 */
#include "core/ExitCode.h"
#include "service/CheckServer.h"
#include "tests/service/FakeRdapServer.h"
#include "tests/service/FakeWhoisServer.h"
#include "tests/service/OwnCache.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Left as built, which is what run() returns after a timeout, it holds -1 and two empty texts, so
// a program that hung is not mistaken for one that ended well and printed nothing.
struct Outcome
{
    int exitCode = -1;
    QString out;
    QString err;
};

// The program as a user starts it, without a refreshed bootstrap of the user's; the
// fakes answer on this thread meanwhile.
Outcome run(const QStringList& arguments)
{
    // Declared before the process and so destroyed after it: the folder is still there while the
    // program runs, even when the destructor of QProcess has to kill it.
    const QTemporaryDir cache;
    QProcess process;
    process.setProcessEnvironment(withCacheIn(cache.path()));
    // Watching begins before the start, so an early end is not missed. The spy's wait() runs the
    // event loop; QProcess::waitForFinished() would block this thread, and the fakes could not
    // answer the program that waits for them.
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(QStringLiteral(AVELIN_CHECK), arguments);
    // In milliseconds. A program that cannot be started emits no finished() and ends here too,
    // after the full wait.
    if (!finished.wait(30000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

// avelin-check answers for every suffix it knows a registry for, and lists them.
class TestSuffixes : public QObject
{
    Q_OBJECT

private slots:
    void listsEverySuffix();
    void listsWhatWouldBeAsked_data();
    void listsWhatWouldBeAsked();
    void answersUnderEverySuffix();
    void wildcardTakesTheChosen();
    void unsupportedIsToldWhatIsOffered_data();
    void unsupportedIsToldWhatIsOffered();
    void refusesWhatIsNoSuffix();
};

// One line a delegated TLD, most asked by RDAP or WHOIS, and the count of each kind.
void TestSuffixes::listsEverySuffix()
{
    const Outcome outcome = run({u"--list-suffixes"_s});
    QCOMPARE(outcome.exitCode, ExitCode::success);
    // The piece after the last line end is empty and dropped, so the size is the number of
    // suffixes that the summary on stderr has to repeat.
    const QStringList lines = outcome.out.split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.size() >= 1430, qPrintable(QString::number(lines.size())));
    QMap<QString, int> kinds;
    for (const QString& line : lines) {
        const QStringList cells = line.split(u'\t');
        // An absent value is printed as "-", so an empty cell is an error. The kind, cells[1], is
        // left to the comparison of the keys below.
        QVERIFY2(cells.size() == 4 && !cells[0].isEmpty() && !cells[2].isEmpty() && !cells[3].isEmpty(),
                 qPrintable(line));
        ++kinds[cells[1]];
    }
    // value() adds no key for a missing kind, as operator[] would; with operator[] here, the
    // comparison of the keys could not notice that rdap or whois is missing.
    QVERIFY2(kinds.value(u"rdap"_s) + kinds.value(u"whois"_s) >= 1200, qPrintable(outcome.err));
    // QMap keeps its keys sorted, so the expected kinds stand in alphabetical order. Equality
    // means that all four occur and no fifth does.
    QCOMPARE(kinds.keys(), (QStringList{u"dns"_s, u"none"_s, u"rdap"_s, u"whois"_s}));
    // The numbers are counted from stdout, so both streams must agree. The date belongs to the
    // directory built in and has to change here when that one does.
    QCOMPARE(outcome.err,
             u"%1 rdap, %2 whois, %3 dns, %4 none (%5 Endungen; IANA-RDAP-Verzeichnis vom 23.07.2026 (eingebaut))\n"_s
                 .arg(kinds[u"rdap"_s])
                 .arg(kinds[u"whois"_s])
                 .arg(kinds[u"dns"_s])
                 .arg(kinds[u"none"_s])
                 .arg(lines.size()));
    QVERIFY(lines.contains(u"de\trdap\thttps://rdap.denic.de/\tdenic.de"_s));
    QVERIFY(lines.contains(u"va\tdns\t-\tnic.va"_s));
    QVERIFY(lines.contains(u"arpa\tnone\t-\t-"_s));
}

// "FILE" stands for a registry file.
void TestSuffixes::listsWhatWouldBeAsked_data()
{
    QTest::addColumn<QStringList>("options");
    // Empty: stdout is not compared.
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("counted"); // the start of stderr

    // The list keeps the order of the option, not of the alphabet. Without DNS, .va has nothing
    // left to ask and turns from dns to none.
    QTest::newRow("chosen, without DNS")
        << QStringList{u"--suffixes"_s, u"de,eu,co.uk,va"_s, u"--dns"_s, u"off"_s}
        << u"de\trdap\thttps://rdap.denic.de/\tdenic.de\n"
           "eu\twhois\twhois.eu:43\teurid.eu\n"
           "co.uk\trdap\thttps://rdap.nominet.uk/uk/\tnominet.uk\n"
           "va\tnone\t-\t-\n"_s
        << u"2 rdap, 1 whois, 0 dns, 1 none (4 Endungen; "_s;
    // An empty value takes the RDAP server away, so .com falls back to WHOIS. For .de the server
    // is replaced, while the last cell stays.
    QTest::newRow("servers of the options")
        << QStringList{u"--suffixes"_s, u"de,com"_s, u"--rdap"_s, u"de=http://127.0.0.1:9/"_s, u"--rdap"_s, u"com="_s}
        << u"de\trdap\thttp://127.0.0.1:9/\tdenic.de\n"
           "com\twhois\twhois.verisign-grs.com:43\tverisign.com\n"_s
        << u"1 rdap, 1 whois, 0 dns, 0 none (2 Endungen; "_s;
    // Nothing but the file answers, whatever the others say.
    QTest::newRow("a registry file")
        << QStringList{u"--suffixes"_s, u"de,co.uk"_s, u"--registry"_s, u"FILE"_s}
        << u"de\tfile\tFILE\t-\nco.uk\tfile\tFILE\t-\n"_s
        << u"2 file, 0 none (2 Endungen; aus der Registerdatei „FILE“, keine Registrierungsstelle gefragt)\n"_s;
    QTest::newRow("a registry file, every suffix")
        << QStringList{u"--registry"_s, u"FILE"_s} << QString() << u"1437 file, 1 none (1438 Endungen; "_s;
}

void TestSuffixes::listsWhatWouldBeAsked()
{
    QFETCH(QStringList, options);
    QFETCH(QString, listed);
    QFETCH(QString, counted);
    const QTemporaryDir folder;
    const QString file = folder.filePath(u"vergeben.txt"_s);
    QFile registered(file);
    QVERIFY(registered.open(QIODevice::WriteOnly));
    registered.close();
    // The path is known only at run time, so the placeholder is replaced in the options, the list
    // and the summary alike. QFETCH made copies, which may be changed.
    options.replaceInStrings(u"FILE"_s, file);
    const Outcome outcome = run(QStringList{u"--list-suffixes"_s} + options);
    QCOMPARE(outcome.exitCode, ExitCode::success);
    if (!listed.isEmpty())
        QCOMPARE(outcome.out, listed.replace(u"FILE"_s, file));
    // Compared from the start only, as some rows stop before the part that names the directory and
    // its date.
    QVERIFY2(outcome.err.startsWith(counted.replace(u"FILE"_s, file)), qPrintable(outcome.err));
}

// A .eu name at EURid's WHOIS, a .ch name at SWITCH's RDAP, a .co.uk name at
// Nominet's: each a fake, each suffix outside the window's ten.
void TestSuffixes::answersUnderEverySuffix()
{
    FakeWhoisServer eurid;
    eurid.reply = "Domain: %1\nScript: LATIN\n\nStatus: AVAILABLE\n";
    FakeRdapServer nicCh;
    nicCh.behaviour = FakeRdapServer::Behaviour::NotFound;
    FakeRdapServer nominet;
    nominet.behaviour = FakeRdapServer::Behaviour::Domain;
    // The empty --whois values leave .ch and .uk without a WHOIS server, so their RDAP fakes have
    // to give the answer. The entry for uk also serves the name under .co.uk.
    const Outcome outcome = run({u"--dns"_s, u"off"_s, u"--whois"_s, u"eu="_s + eurid.address().text(), u"--rdap"_s,
                                 u"ch="_s + nicCh.base().toString(), u"--whois"_s, u"ch="_s, u"--rdap"_s,
                                 u"uk="_s + nominet.base().toString(), u"--whois"_s, u"uk="_s, u"meinname.eu"_s,
                                 u"meinname.ch"_s, u"meinname.co.uk"_s});
    QCOMPARE(outcome.err, QString());
    // Answers start in one column, two blanks after the longest name: meinname.co.uk has 14
    // characters, so meinname.eu with its 11 is followed by 5 blanks.
    QCOMPARE(outcome.out, u"meinname.eu     Ist noch verfügbar!\n"
                          "meinname.ch     Ist noch verfügbar!\n"
                          "meinname.co.uk  Ist schon vergeben...\n"_s);
    QCOMPARE(outcome.exitCode, ExitCode::success);
    QCOMPARE(eurid.queries(), QList<QByteArray>{"meinname.eu\r\n"});
    // The fake said "not found", and the program also asked it for nic.ch before the name was
    // reported as free.
    QCOMPARE(nicCh.canaryRequests(), QStringList{u"nic.ch"_s});
    QCOMPARE(nominet.requests(), QStringList{u"meinname.co.uk"_s});
}

// The star stands for the suffixes of --suffixes, in the order given there. Names in the file are
// taken, and those missing from it are free.
void TestSuffixes::wildcardTakesTheChosen()
{
    const QTemporaryDir folder;
    QFile registered(folder.filePath(u"vergeben.txt"_s));
    QVERIFY(registered.open(QIODevice::WriteOnly));
    registered.write("meinname.eu\nmeinname.com\n");
    // Closed before the start, so that the names are written out when the program reads the file.
    registered.close();
    const Outcome outcome
        = run({u"--registry"_s, registered.fileName(), u"--suffixes"_s, u"de,eu,at,ch,com"_s, u"meinname.*"_s});
    QCOMPARE(outcome.exitCode, ExitCode::success);
    QCOMPARE(outcome.out, u"meinname.de   Ist noch verfügbar!\n"
                          "meinname.eu   Ist schon vergeben...\n"
                          "meinname.at   Ist noch verfügbar!\n"
                          "meinname.ch   Ist noch verfügbar!\n"
                          "meinname.com  Ist schon vergeben...\n"_s);
}

// In the text, and as the reason in json, whether avelin-check refuses the name itself
// or a service elsewhere does ("SERVER": one on these suffixes, asked with --server).
void TestSuffixes::unsupportedIsToldWhatIsOffered_data()
{
    QTest::addColumn<QString>("serverSuffixes"); // none: no server; "ten": its default
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    const QString ten = u"Ungültiger Domainsuffix (nur DE/COM/NET/ORG/INFO/BIZ/WS/AG/US/AS)"_s;
    QTest::newRow("every suffix") << QString() << QStringList() << u"beispiel.zz"_s
                                  << u"Ungültiger Domainsuffix (.zz wird nicht geprüft)"_s;
    QTest::newRow("two chosen") << QString() << QStringList{u"--suffixes"_s, u"de,eu"_s} << u"meinname.com"_s
                                << u"Ungültiger Domainsuffix (nur DE/EU)"_s;
    // The order here differs from the text, with us before ag: the same ten give the same words
    // however they are typed.
    QTest::newRow("the window's ten chosen")
        << QString() << QStringList{u"--suffixes"_s, u"de,com,net,org,info,biz,ws,us,ag,as"_s} << u"meinname.eu"_s
        << ten;
    QTest::newRow("a server on two") << u"de,eu"_s << QStringList() << u"meinname.com"_s
                                     << u"Ungültiger Domainsuffix (nur DE/EU)"_s;
    QTest::newRow("a server on the ten") << u"ten"_s << QStringList() << u"meinname.eu"_s << ten;
    // The choice made here decides first: the server would take .eu, yet the text offers DE alone.
    QTest::newRow("a server, one chosen here")
        << u"de,eu"_s << QStringList{u"--suffixes"_s, u"de"_s} << u"meinname.eu"_s
        << u"Ungültiger Domainsuffix (nur DE)"_s;
}

void TestSuffixes::unsupportedIsToldWhatIsOffered()
{
    QFETCH(QString, serverSuffixes);
    QFETCH(QStringList, options);
    QFETCH(QString, name);
    QFETCH(QString, text);
    const QTemporaryDir folder;
    QFile registered(folder.filePath(u"vergeben.txt"_s));
    QVERIFY(registered.open(QIODevice::WriteOnly));
    registered.close();
    RegistryConfig config{registered.fileName(), {}, {}, {}};
    // Both "ten" and the empty value leave the default suffixes; in the empty case the server runs
    // but is not asked.
    if (serverSuffixes != u"ten"_s && !serverSuffixes.isEmpty())
        config.suffixes = *SuffixChoice::parse(serverSuffixes, config.data);
    CheckServer server(config);
    // Port 0 lets the system pick a free one, which serverPort() then tells for --server.
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    options += serverSuffixes.isEmpty() ? QStringList{u"--registry"_s, registered.fileName()}
                                        : QStringList{u"--server"_s, u"127.0.0.1:%1"_s.arg(server.serverPort())};

    const Outcome inText = run(options + QStringList{name});
    QCOMPARE(inText.out, name + u"  "_s + text + u'\n');
    // A suffix that is not offered is an answer like others, not a failure of the program.
    QCOMPARE(inText.exitCode, ExitCode::success);
    const Outcome inJson = run(options + QStringList{u"--format"_s, u"json"_s, name});
    // Output that is no JSON object gives an empty one here, and the comparisons below then fail.
    const QJsonObject object = QJsonDocument::fromJson(inJson.out.toUtf8()).object();
    QCOMPARE(object.value(u"answer"_s).toString(), u"unsupported"_s);
    QCOMPARE(object.value(u"reason"_s).toString(), text);
}

// One bad entry refuses the whole start, although de beside it is valid; an unsupported name, in
// contrast, still ends with success.
void TestSuffixes::refusesWhatIsNoSuffix()
{
    const Outcome outcome = run({u"--suffixes"_s, u"de,beispiel.de"_s, u"meinname.de"_s});
    QCOMPARE(outcome.exitCode, ExitCode::badStart);
    QVERIFY2(outcome.err.contains(u"„beispiel.de“ ist keine Endung, unter der Namen vergeben werden"_s),
             qPrintable(outcome.err));
}

// No window system is needed, but an application object is, for the event loop in run().
QTEST_GUILESS_MAIN(TestSuffixes)
#include "tst_suffixes.moc"

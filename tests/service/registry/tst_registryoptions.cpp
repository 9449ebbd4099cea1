/*
 * Checks how command-line options become a RegistryConfig: the registry file, RDAP and WHOIS
 * overrides by suffix, the DNS resolver and the place where daily counts are kept. Each test lets
 * RegistryOptions add its options to a fresh parser, parses a list of arguments and then reads the
 * configuration from it. That order is needed, since the parser must know the options before it
 * parses and hold their values before they are read. Refused values come back as a reason, which
 * the tables compare by its beginning.
 */
#include "service/registry/RegistryOptions.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The configuration in one line, overrides sorted by suffix.
QString summary(const RegistryConfig& config)
{
    // This part is present even without a file, which is why most expected lines begin with a bare
    // "registry=".
    QStringList parts{QStringLiteral("registry=") + config.registryFile};
    QStringList rdap;
    // An override with an empty URL is printed as "rdap de=", so that switched off differs from
    // not mentioned.
    for (auto it = config.rdapOverrides.cbegin(); it != config.rdapOverrides.cend(); ++it)
        rdap.append(QStringLiteral("rdap %1=%2").arg(it.key(), it.value().toString()));
    QStringList whois;
    // A null address means WHOIS is switched off and prints as nothing after the equals sign.
    for (auto it = config.whoisOverrides.cbegin(); it != config.whoisOverrides.cend(); ++it)
        whois.append(QStringLiteral("whois %1=%2").arg(it.key(), it->isNull() ? QString() : it->text()));
    // Each list is sorted by itself, so RDAP stays ahead of WHOIS and the result does not depend
    // on the order of iteration.
    rdap.sort();
    whois.sort();
    return (parts + rdap + whois).join(u' ');
}

} // namespace

class TestRegistryOptions : public QObject
{
    Q_OBJECT

private slots:
    void optionsAreRead_data();
    void optionsAreRead();
    void dnsIsRead_data();
    void dnsIsRead();
    void dayIsCountedInTheStateFolder();
};

// Rows that begin with "registry=" expect success, those with "erwartet" a refusal. The refusals
// name the option at fault but do not fix the rest of its text.
void TestRegistryOptions::optionsAreRead_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("config"); // or the start of the error text

    QTest::newRow("nothing") << QStringList() << "registry=";
    QTest::newRow("registry file") << QStringList{u"--registry"_s, u"vergeben.txt"_s} << "registry=vergeben.txt";
    QTest::newRow("RDAP base") << QStringList{u"--rdap"_s, u"de=https://rdap.example/"_s}
                               << "registry= rdap de=https://rdap.example/";
    // The suffix is lowered and the path gets its slash. Plain http is accepted here, whereas a
    // bootstrap entry with nothing but http is not asked.
    QTest::newRow("RDAP base gets its slash")
        << QStringList{u"--rdap"_s, u"DE=http://127.0.0.1:9/rdap"_s} << "registry= rdap de=http://127.0.0.1:9/rdap/";
    QTest::newRow("RDAP off") << QStringList{u"--rdap"_s, u"de="_s} << "registry= rdap de=";
    // The option may be given repeatedly, and each use adds an override for its own suffix.
    QTest::newRow("two RDAP bases") << QStringList{u"--rdap"_s, u"com=https://a.example/"_s, u"--rdap"_s,
                                                   u"net=https://b.example/v1/"_s}
                                    << "registry= rdap com=https://a.example/ rdap net=https://b.example/v1/";
    QTest::newRow("WHOIS address") << QStringList{u"--whois"_s, u"com=127.0.0.1:4343"_s}
                                   << "registry= whois com=127.0.0.1:4343";
    QTest::newRow("WHOIS port 43 by default") << QStringList{u"--whois"_s, u"de=whois.example"_s}
                                              << "registry= whois de=whois.example:43";
    // The brackets keep the colons of the address apart from the one before the port.
    QTest::newRow("WHOIS on IPv6") << QStringList{u"--whois"_s, u"ws=[::1]:4343"_s} << "registry= whois ws=[::1]:4343";
    QTest::newRow("WHOIS off") << QStringList{u"--whois"_s, u"com="_s} << "registry= whois com=";
    // As for RDAP: off where there is none changes nothing, and is no mistake.
    QTest::newRow("WHOIS off, suffix without WHOIS") << QStringList{u"--whois"_s, u"info="_s} << "registry= whois info=";

    // The leading dot and upper case are accepted, and the suffix need not be one of the ten that
    // "all" stands for.
    QTest::newRow("RDAP, any TLD") << QStringList{u"--rdap"_s, u".XYZ=https://a.example/"_s}
                                   << "registry= rdap xyz=https://a.example/";
    QTest::newRow("RDAP, no TLD") << QStringList{u"--rdap"_s, u"avelinxyz=https://a.example/"_s} << "--rdap erwartet";
    QTest::newRow("RDAP, nobody's names") << QStringList{u"--rdap"_s, u"arpa=https://a.example/"_s}
                                          << "--rdap erwartet";
    QTest::newRow("RDAP, no equals sign") << QStringList{u"--rdap"_s, u"de"_s} << "--rdap erwartet";
    QTest::newRow("RDAP, other scheme") << QStringList{u"--rdap"_s, u"de=ftp://a.example/"_s} << "--rdap erwartet";
    // A lookup appends its own path to the base, which leaves no place for a query.
    QTest::newRow("RDAP, with query") << QStringList{u"--rdap"_s, u"de=https://a.example/?x=1"_s}
                                      << "--rdap erwartet";
    QTest::newRow("RDAP, no host") << QStringList{u"--rdap"_s, u"de=https:///x/"_s} << "--rdap erwartet";
    // An address is refused for info, though switching its WHOIS off is accepted.
    QTest::newRow("WHOIS, suffix without WHOIS") << QStringList{u"--whois"_s, u"info=127.0.0.1:43"_s}
                                                 << "--whois erwartet";
    QTest::newRow("WHOIS off where there is none") << QStringList{u"--whois"_s, u"info="_s} << "registry= whois info=";
    QTest::newRow("WHOIS, a server never recorded") << QStringList{u"--whois"_s, u"co=127.0.0.1:4343"_s}
                                                    << "registry= whois co=127.0.0.1:4343";
    // Ports end at 65535.
    QTest::newRow("WHOIS, port too big") << QStringList{u"--whois"_s, u"com=a.example:99999"_s}
                                         << "--whois erwartet";
    QTest::newRow("WHOIS, with path") << QStringList{u"--whois"_s, u"com=a.example/x"_s} << "--whois erwartet";
    // User information is refused in a WHOIS address but kept in an RDAP URL, as the last row
    // shows.
    QTest::newRow("WHOIS, user info") << QStringList{u"--whois"_s, u"com=u@a.example:43"_s} << "--whois erwartet";
    QTest::newRow("WHOIS, port 0") << QStringList{u"--whois"_s, u"de=127.0.0.1:0"_s} << "--whois erwartet";
    QTest::newRow("WHOIS, short IPv4") << QStringList{u"--whois"_s, u"de=127.1:43"_s} << "--whois erwartet";
    QTest::newRow("RDAP, port 0") << QStringList{u"--rdap"_s, u"de=http://127.0.0.1:0/"_s} << "--rdap erwartet";
    QTest::newRow("RDAP, short IPv4") << QStringList{u"--rdap"_s, u"de=http://127.1:8080/"_s} << "--rdap erwartet";
    QTest::newRow("RDAP, user in the URL") << QStringList{u"--rdap"_s, u"de=https://u@rdap.example/"_s}
                                           << "registry= rdap de=https://u@rdap.example/";
}

void TestRegistryOptions::optionsAreRead()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, config);
    QCommandLineParser parser;
    const RegistryOptions options;
    options.addTo(parser);
    // The first argument is the program's name, which the parser skips. parse() reports an unknown
    // option by returning false, where process() would end the test program.
    QVERIFY(parser.parse(QStringList{u"avelin-server"_s} + arguments));
    const Result<RegistryConfig> read = options.read(parser);
    // first() must not be asked for more than the string holds, hence the minimum. If a row
    // expects a configuration but reading fails, the beginning of the reason appears in the
    // comparison.
    QCOMPARE(read ? summary(*read) : read.reason().first(std::min(read.reason().size(), config.size())),
             config);
}

void TestRegistryOptions::dnsIsRead_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("dns"); // or the start of the error text

    // The options ask the system's resolver unless told; a configuration built in code asks none.
    QTest::newRow("nothing") << QStringList() << "System";
    QTest::newRow("off") << QStringList{u"--dns"_s, u"off"_s} << "aus";
    QTest::newRow("server") << QStringList{u"--dns"_s, u"127.0.0.1:5353"_s} << "127.0.0.1:5353";
    // Unlike a WHOIS server, the resolver cannot be given by host name.
    QTest::newRow("host name") << QStringList{u"--dns"_s, u"dns.example"_s} << "--dns erwartet";
}

void TestRegistryOptions::dnsIsRead()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, dns);
    QCommandLineParser parser;
    const RegistryOptions options;
    options.addTo(parser);
    QVERIFY(parser.parse(QStringList{u"avelin-server"_s} + arguments));
    const Result<RegistryConfig> read = options.read(parser);
    QCOMPARE(read ? read->dns.text() : read.reason().first(std::min(read.reason().size(), dns.size())), dns);
    // Checked beside every row: a configuration that did not come from the options has DNS
    // switched off.
    QCOMPARE(RegistryConfig().dns.text(), u"aus"_s);
}

// The programs count an operator's day where they keep what outlives them; a
// configuration built in code keeps it in memory.
void TestRegistryOptions::dayIsCountedInTheStateFolder()
{
    QTemporaryDir cache;
    // Set before the options are read, so that the state folder lies in the temporary one whenever
    // it is looked up.
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    QCommandLineParser parser;
    const RegistryOptions options;
    options.addTo(parser);
    QVERIFY(parser.parse(QStringList{u"avelin-check"_s}));
    const Result<RegistryConfig> read = options.read(parser);
    QVERIFY(read);
    int counted = 0;
    // The callback gets an empty value when there was room in the day's count, and only then is
    // counted raised. With a limit of 5 and nothing taken yet, the first one fits. The comparison
    // follows directly, so the callback must have run before take() returns.
    read->state->dayCount(u"Nominet"_s, 5)->take([&counted](DayCount::Taken full) { counted += !full; });
    QCOMPARE(counted, 1);
    const QString file = cache.filePath(u"avelin/daily-caps/Nominet"_s);
    // A file that does not exist has size 0, so a size above 0 shows that the count has reached
    // the disk.
    const qint64 written = QFile(file).size();
    QVERIFY(written > 0);

    // Same operator, same limit and the same cache folder in force: a count kept on disk would
    // belong in the file measured above, so its size is compared again.
    RegistryConfig().state->dayCount(u"Nominet"_s, 5)->take([](DayCount::Taken) {});
    QCOMPARE(QFile(file).size(), written);
}

// Runs without an application object and so without an event loop; nothing here may wait for a
// timer or the network.
QTEST_APPLESS_MAIN(TestRegistryOptions)
#include "tst_registryoptions.moc"

/*
 * Checks how ServiceChoice::choose decides between the built-in check service and a named server,
 * given the option, the environment and the registry settings. Each row gives these inputs and one
 * expected text, which the test compares with the refusal, the word built-in or the server's base
 * address, depending on the outcome.
 */
#include "app/ServiceChoice.h"
#include "service/registry/RegistryConfig.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestServiceChoice : public QObject
{
    Q_OBJECT

private slots:
    void choose_data();
    void choose();
};

void TestServiceChoice::choose_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("registryFile");
    // "built-in", the check address's base, or the start of the refusal
    QTest::addColumn<QString>("expected");

    const QString path = u"/cgi-bin/avelin/avelin.cgi?domain="_s;
    QTest::newRow("neither") << u""_s << u""_s << u""_s << u"built-in"_s;
    QTest::newRow("offline registry, built-in") << u""_s << u""_s << u"vergeben.txt"_s << u"built-in"_s;
    QTest::newRow("option") << u"check.example:81"_s << u""_s << u""_s << u"http://check.example:81"_s + path;
    QTest::newRow("environment") << u""_s << u"check.example"_s << u""_s << u"http://check.example"_s + path;
    QTest::newRow("option before environment")
        << u"first.example"_s << u"second.example"_s << u""_s << u"http://first.example"_s + path;
    QTest::newRow("bad option") << u"evil.example/x?"_s << u""_s << u""_s
                                << u"Die Adresse des Prüfdienstes „evil.example/x?“ ist ungültig."_s;
    QTest::newRow("bad environment") << u""_s << u"user@evil.example"_s << u""_s
                                     << u"Die Adresse des Prüfdienstes „user@evil.example“ ist ungültig."_s;
    QTest::newRow("offline registry with a server")
        << u""_s << u"check.example"_s << u"vergeben.txt"_s
        << u"--registry, --rdap und --whois gelten nur für den eingebauten Prüfdienst"_s;
}

void TestServiceChoice::choose()
{
    QFETCH(QString, option);
    QFETCH(QString, environment);
    QFETCH(QString, registryFile);
    QFETCH(QString, expected);
    RegistryConfig config;
    config.registryFile = registryFile;

    const Result<ServiceChoice> choice = ServiceChoice::choose(option, environment, config);
    // The order of these cases matters: a refusal holds no choice to look at, and a choice without
    // a named server has no address. Refusals are compared by their beginning, so a row need not
    // give the whole message.
    if (!choice)
        QVERIFY2(choice.reason().startsWith(expected), qPrintable(choice.reason()));
    else if (!choice->named)
        QCOMPARE(u"built-in"_s, expected);
    else
        QCOMPARE(choice->named->baseAddress(), expected);
}

QTEST_APPLESS_MAIN(TestServiceChoice)
#include "tst_servicechoice.moc"

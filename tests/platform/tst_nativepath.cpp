/*
 * Checks that NativePath::join() puts exactly one separator between a directory and a file name,
 * whether the directory ends in none, one or several.
 */
#include "platform/NativePath.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestNativePath : public QObject
{
    Q_OBJECT

private slots:
    void join_data();
    void join();
};

void TestNativePath::join_data()
{
    // Written with '/', compared in the system's own separators.
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("expected");

    const QString root = QDir::rootPath(); // "C:/" or "/"
    // The root already ends in its separator, so nothing may be added.
    QTest::newRow("root of a drive") << root << root + u"liste.txt"_s;
    QTest::newRow("subdirectory") << root + u"Daten/Listen"_s << root + u"Daten/Listen/liste.txt"_s;
    QTest::newRow("separator already there") << root + u"Daten/"_s << root + u"Daten/liste.txt"_s;
    QTest::newRow("several separators") << root + u"Daten//"_s << root + u"Daten/liste.txt"_s;
}

void TestNativePath::join()
{
    QFETCH(QString, directory);
    QFETCH(QString, expected);

    // Both sides are converted, so the same rows hold for systems with '/' and with '\'.
    QCOMPARE(NativePath::join(QDir::toNativeSeparators(directory), u"liste.txt"), QDir::toNativeSeparators(expected));
}

QTEST_APPLESS_MAIN(TestNativePath)
#include "tst_nativepath.moc"

/*
 * Builds a small installation tree in a temporary folder for each data row and checks which folder
 * ProgramFiles::folder picks for Tarvel.htm in it. findsFolder_data names the files to create and
 * the folder to be found; findsFolder creates them, asks with usr/bin as the program's folder, and
 * compares.
 */
#include "app/ProgramFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestProgramFiles : public QObject
{
    Q_OBJECT

private slots:
    void findsFolder_data();
    void findsFolder();
};

void TestProgramFiles::findsFolder_data()
{
    // Paths are relative to a scratch folder; the program always sits in usr/bin.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected");

    QTest::newRow("beside the program") << QStringList{u"usr/bin/Tarvel.htm"_s} << u"usr/bin"_s;
    QTest::newRow("installed") << QStringList{u"usr/share/avelin/Tarvel.htm"_s} << u"usr/share/avelin"_s;
    QTest::newRow("beside wins over installed")
        << QStringList{u"usr/bin/Tarvel.htm"_s, u"usr/share/avelin/Tarvel.htm"_s} << u"usr/bin"_s;
    QTest::newRow("nowhere") << QStringList{} << u"usr/bin"_s;
    QTest::newRow("only another file installed")
        << QStringList{u"usr/share/avelin/Avelin.htm"_s} << u"usr/bin"_s;
    // The entry x makes usr/bin/Tarvel.htm a folder, so a test for mere existence would stop there
    // and miss the installed file.
    QTest::newRow("a folder of that name is no file")
        << QStringList{u"usr/bin/Tarvel.htm/x"_s, u"usr/share/avelin/Tarvel.htm"_s} << u"usr/share/avelin"_s;
    QTest::newRow("another program's share folder")
        << QStringList{u"usr/share/other/Tarvel.htm"_s} << u"usr/bin"_s;
}

void TestProgramFiles::findsFolder()
{
    QFETCH(QStringList, files);
    QFETCH(QString, expected);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    // Rows that put no file in usr/bin still need the program's folder to exist.
    QVERIFY(QDir(root.path()).mkpath(u"usr/bin"_s));
    for (const QString& file : files) {
        const QString path = root.filePath(file);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile created(path);
        QVERIFY(created.open(QIODevice::WriteOnly));
    }

    QCOMPARE(ProgramFiles::folder(root.filePath(u"usr/bin"_s), u"Tarvel.htm"_s), root.filePath(expected));
}

QTEST_APPLESS_MAIN(TestProgramFiles)
#include "tst_programfiles.moc"

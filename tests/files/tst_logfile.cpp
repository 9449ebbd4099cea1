/*
 * Writes log text through LogFile::append() and replace(), compares the file byte for byte, and
 * checks the German reason given when writing fails. Both calls add one CR LF after the given
 * text; append() creates a missing file and keeps what is there, while replace() discards it. The
 * failure rows use append() alone, including one path that opens and fails only on writing.
 */
#include "files/LogFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

class TestLogFile : public QObject
{
    Q_OBJECT

private slots:
    void appendsBlocksByteExact();
    void replaceStartsAfresh();
    void failures_data();
    void failures();
};

void TestLogFile::appendsBlocksByteExact()
{
    QTemporaryDir dir;
    const QString name = dir.filePath(u"avelin.log"_s);
    const QString first = u"18.12.2026 12:57:18   Prüfe Domain 'müller.de'.....Ist noch verfügbar!\r\n"_s;

    // Empty text still writes its CR LF, so the expected bytes start with a bare line end.
    QVERIFY(LogFile::append(name, QString())); // the empty log before any run
    QVERIFY(LogFile::append(name, first));
    QVERIFY(LogFile::append(name, first));

    QFile file(name);
    // Opened without QIODevice::Text, which would turn CR LF into LF and hide the line ends being
    // tested.
    QVERIFY(file.open(QIODevice::ReadOnly));
    // UTF-8 here, the system's encoding; no byte-order mark.
    const QByteArray block = "18.12.2026 12:57:18   Pr\xc3\xbc" "fe Domain 'm\xc3\xbcller.de'.....Ist noch verf\xc3\xbc" "gbar!\r\n\r\n";
    QCOMPARE(file.readAll(), QByteArray("\r\n") + block + block);
}

void TestLogFile::replaceStartsAfresh()
{
    QTemporaryDir dir;
    const QString name = dir.filePath(u"avelin.temp.txt"_s);
    // The longer text goes first, so leftovers would show if the file were overwritten without
    // being cut.
    QVERIFY(LogFile::replace(name, u"old, longer text\r\n"_s));
    QVERIFY(LogFile::replace(name, u"new\r\n"_s));
    QFile file(name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("new\r\n\r\n"));
}

void TestLogFile::failures_data()
{
    QTest::addColumn<QString>("name"); // "<dir>" stands for a fresh temporary folder
    QTest::addColumn<QString>("reason");

    const QString noPermission = u"Keine Berechtigung, in diese Datei zu schreiben."_s;
    QTest::newRow("empty name") << u""_s << u"Es wurde kein Dateiname angegeben."_s;
    QTest::newRow("a folder") << u"<dir>"_s << u"Der Name bezeichnet einen Ordner, keine Datei."_s;
    QTest::newRow("missing folder") << u"<dir>/nirgends/avelin.log"_s
                                    << u"Der Ordner \u201E<dir>/nirgends\u201C existiert nicht."_s;
    // /dev/full opens normally and refuses writes with ENOSPC, so an error after opening must be
    // caught too.
    QTest::newRow("disk full") << u"/dev/full"_s << u"Der Datenträger ist voll."_s;
    QTest::newRow("no permission") << u"<dir>/readonly/avelin.log"_s << noPermission;
    // A kernel file that can only be read: not even root may open it for writing.
    QTest::newRow("no permission, for root too") << u"/sys/devices/system/cpu/online"_s << noPermission;
    // 300 characters exceed the 255 bytes Linux file systems usually allow for a name. No specific
    // reason fits, so the general one is expected.
    QTest::newRow("name too long") << u"<dir>/"_s + QString(300, u'x') << u"Die Datei lässt sich nicht öffnen."_s;
}

void TestLogFile::failures()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);

    if (name.startsWith(u"/sys/"_s) && !QFile::exists(name))
        QSKIP("no such system file here");
    QTemporaryDir dir;
    name.replace(u"<dir>"_s, dir.path());
    // The folder keeps its read and execute rights: the path can still be searched, but creating
    // avelin.log in it is refused.
    if (name.contains(u"readonly"_s)) {
        if (geteuid() == 0)
            QSKIP("root may write anywhere");
        QVERIFY(QDir(dir.path()).mkdir(u"readonly"_s));
        QFile::setPermissions(dir.filePath(u"readonly"_s), QFile::ReadOwner | QFile::ExeOwner);
    }

    const Result<void> saved = LogFile::append(name, u"log\r\n"_s);
    QVERIFY(!saved);
    // German from start to end: no system text in it.
    QCOMPARE(saved.reason(), reason.replace(u"<dir>"_s, dir.path()));
}

QTEST_APPLESS_MAIN(TestLogFile)
#include "tst_logfile.moc"

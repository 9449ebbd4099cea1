/*
 * Runs DomainListFile::read on real files and checks its three outcomes: normalised lines, a
 * German reason for failure, or lines together with a question for the user. Qt Test calls each
 * _data slot first and then runs the slot of the same name once for each row. The rows supply
 * bytes or a path, and the slots put the file into a temporary folder that goes away with its
 * contents when the row ends. Where descriptors are counted, the count is taken after the test's
 * own file is closed and again after the read.
 */
#include "files/DomainListFile.h"
#include "files/SystemEncoding.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Gives an empty path if the file can't be opened or takes fewer bytes than given, so the read
// that follows fails. On success the file is closed on return, which also flushes it before anyone
// reads it.
QString write(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(u"liste.txt"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// Files this process holds open; proves that every way out closes the file.
qsizetype openFiles()
{
    // The entries are links, some of them to pipes or sockets; QDir::System has those listed too.
    // The count includes whatever the process holds open anyway, so it is the difference between
    // two calls that matters.
    return QDir(u"/proc/self/fd"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
}

} // namespace

class TestDomainListFile : public QObject
{
    Q_OBJECT

private slots:
    void readsLines_data();
    void readsLines();
    void unreadableFilesFail_data();
    void unreadableFilesFail();
    void nulBytesAsk_data();
    void nulBytesAsk();
    void manyFieldsAsk_data();
    void manyFieldsAsk();
};

void TestDomainListFile::readsLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<qsizetype>("fieldCount");

    QTest::newRow("empty file") << QByteArray() << u""_s << qsizetype(0);
    // The line end after b.de closes the second field and doesn't begin a third, hence a count of
    // 2.
    QTest::newRow("system encoding") << SystemEncoding::encode(u"müller.de,b.de\r\n"_s)
                                     << u"müller.de\r\nb.de\r\n"_s << qsizetype(2);
    // The literal is split after the mark because a hex escape takes in every hex digit that
    // follows: the a of a.de would become part of \xbf.
    QTest::newRow("UTF-8 with mark") << QByteArray("\xef\xbb\xbf" "a.de\nb.de")
                                     << u"a.de\r\nb.de\r\n"_s << qsizetype(2);
    // The size is given because the bytes hold zeros, at the first of which a plain C string would
    // end: 2 for the mark and 6 characters of 2 bytes make 14.
    QTest::newRow("UTF-16 LE with mark") << QByteArray("\xff\xfe" "a\0.\0d\0e\0\r\0\n\0", 14)
                                         << u"a.de\r\n"_s << qsizetype(1);
    QTest::newRow("UTF-16 BE with mark") << QByteArray("\xfe\xff\0a\0,\0b", 8) << u"a\r\nb\r\n"_s << qsizetype(2);
    // What an editor on Windows saves as "ANSI".
    QTest::newRow("Windows-1252") << QByteArray("m\xfcller.de\r\nstra\xdf" "e.de,\x84x\x93\r\n")
                                  << u"müller.de\r\nstraße.de\r\n„x“\r\n"_s << qsizetype(3);
    // The valid pair C3 BC comes first, so the text stays UTF-8 and the later FC becomes U+FFFD.
    // In the row above, the very first byte beyond ASCII is invalid as UTF-8, and there the text
    // is read as Windows-1252.
    QTest::newRow("UTF-8, a stray byte later") << QByteArray("m\xc3\xbcller.de\n\xfc.de")
                                               << u"müller.de\r\n\ufffd.de\r\n"_s << qsizetype(2);
}

void TestDomainListFile::readsLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, lines);
    QFETCH(qsizetype, fieldCount);

    QTemporaryDir dir;
    const Result<DomainListFile::Lines> list = DomainListFile::read(write(dir, bytes));
    QVERIFY2(list, qPrintable(list.reason()));
    QCOMPARE(list->lines, lines);
    QCOMPARE(list->fieldCount, fieldCount);
    QVERIFY(list->question.isEmpty());
}

void TestDomainListFile::unreadableFilesFail_data()
{
    QTest::addColumn<QString>("path"); // "<dir>" stands for a fresh temporary folder
    QTest::addColumn<qint64>("size"); // of <dir>/liste.txt, made sparse; -1: none
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("message"); // "<path>" stands for the path, quoted

    const QString missing = u"Die Datei <path> wurde nicht gefunden. Bitte prüfen Sie den Pfad und ob das "
                            "Laufwerk bereit ist."_s;
    QTest::newRow("missing") << u"<dir>/fehlt.txt"_s << qint64(-1) << true << missing;
    QTest::newRow("missing folder") << u"<dir>/nirgends/liste.txt"_s << qint64(-1) << true << missing;
    QTest::newRow("a folder") << u"<dir>"_s << qint64(-1) << true << u"<path> ist ein Ordner, keine Datei."_s;
    QTest::newRow("a device without end") << u"/dev/zero"_s << qint64(-1) << true
                                          << u"<path> ist keine gewöhnliche Datei."_s;
    QTest::newRow("100 MB") << u"<dir>/liste.txt"_s << qint64(100) * 1024 * 1024 << true
                            << u"Die Datei <path> ist größer als 16 MB und damit zu groß für eine Domainliste."_s;
    // The smallest size that is refused, so a limit that is off by one shows here.
    QTest::newRow("one byte too many") << u"<dir>/liste.txt"_s << DomainListFile::maxBytes + 1 << true
                                       << u"Die Datei <path> ist größer als 16 MB und damit zu groß für eine "
                                          "Domainliste."_s;
    const QString noPermission = u"Keine Berechtigung, die Datei <path> zu lesen."_s;
    QTest::newRow("no permission") << u"<dir>/liste.txt"_s << qint64(10) << false << noPermission;
    // A kernel file that only takes writing: not even root may open it for reading.
    QTest::newRow("no permission, for root too") << u"/sys/bus/platform/uevent"_s << qint64(-1) << true
                                                 << noPermission;
    // Opens, but reading its start fails: nothing is mapped at address 0.
    QTest::newRow("reading fails") << u"/proc/self/mem"_s << qint64(-1) << true
                                   << u"Die Datei <path> lässt sich nicht lesen."_s;
    // liste.txt does exist in this row, but the path ends in a blank. The blank counts as part of
    // the name, so the file isn't found instead of being read under a trimmed name.
    QTest::newRow("blank after the name") << u"<dir>/liste.txt "_s << qint64(10) << true << missing;
}

void TestDomainListFile::unreadableFilesFail()
{
    QFETCH(QString, path);
    QFETCH(qint64, size);
    QFETCH(bool, readable);
    QFETCH(QString, message);

    // Root passes over permission bits, so the file would open and the row would fail for no fault
    // of the reader.
    if (!readable && geteuid() == 0)
        QSKIP("root reads every file");
    // This has to come before the placeholder is replaced, as the placeholder tells the test's own
    // files from system files. A missing file of the test is a case to be checked, a missing
    // system file a reason to skip.
    if (!path.startsWith(u"<dir>"_s) && !QFile::exists(path))
        QSKIP("no such system file here");
    QTemporaryDir dir;
    path.replace(u"<dir>"_s, dir.path());
    // The block closes the file before descriptors are counted. Permissions are taken away last,
    // as the file could not be opened for writing by others' rules but is already open here.
    if (size >= 0) {
        QFile file(dir.filePath(u"liste.txt"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(size));
        if (!readable)
            QVERIFY(file.setPermissions(QFileDevice::WriteOwner));
    }

    const qsizetype openBefore = openFiles();
    const Result<DomainListFile::Lines> list = DomainListFile::read(path);
    QVERIFY(!list);
    // German from start to end: no system text in it.
    QCOMPARE(list.reason(), message.replace(u"<path>"_s, u"\u201E"_s + path + u"\u201C"_s));
    QCOMPARE(openFiles(), openBefore);
}

void TestDomainListFile::nulBytesAsk_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("lines"); // if the user says yes

    // The zero inside the name is dropped and doesn't split it: "a.d", NUL, "e" reads as a.de. The
    // 13 bytes are 7 for the first line and 6 for the second.
    QTest::newRow("NUL in a name") << QByteArray("a.d\0e\r\nb.de\r\n", 13) << u"a.de\r\nb.de\r\n"_s;
    // Without a mark the bytes aren't taken for UTF-16. Dropping the zeros leaves "a,b", which
    // gives the same two fields.
    QTest::newRow("UTF-16 without mark") << QByteArray("a\0,\0b\0", 6) << u"a\r\nb\r\n"_s;
    // The padding comes after the line end and leaves nothing once dropped, so it adds no empty
    // line.
    QTest::newRow("text padded with zeros") << QByteArray("a.de\r\n") + QByteArray(4096, '\0') << u"a.de\r\n"_s;
    // Just the zeros go; the other control characters stay in the field.
    QTest::newRow("program file") << QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0>\0", 20)
                                  << u"\x7f" "ELF\x02\x01\x01\x02>\r\n"_s;
}

void TestDomainListFile::nulBytesAsk()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, lines);

    QTemporaryDir dir;
    const QString path = write(dir, bytes);
    const qsizetype openBefore = openFiles();
    const Result<DomainListFile::Lines> list = DomainListFile::read(path);
    QCOMPARE(openFiles(), openBefore);
    // A question is no failure: the lines come along with it, ready for use if the user agrees.
    QVERIFY(list);
    QCOMPARE(list->question, u"Die Datei \u201E"_s + path + u"\u201C enthält Nullzeichen und ist wohl keine "
                                 "Textdatei. Die Nullzeichen werden beim Import weggelassen.\n\n"
                                 "Trotzdem importieren?"_s);
    QCOMPARE(list->lines, lines);
}

void TestDomainListFile::manyFieldsAsk_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("question"); // empty: none is asked

    const qsizetype limit = DomainListFile::maxFieldsWithoutAsking;
    // Fields outnumber commas by one, so limit - 1 commas make exactly limit fields, which is
    // still accepted without a question.
    QTest::newRow("at the limit") << QByteArray(limit - 1, ',') << u""_s;
    QTest::newRow("one more") << QByteArray(limit, ',')
                              << u"Die Datei \u201E<file>\u201C enthält 1.000.001 Einträge. Sie in die "
                                 "Domainliste zu übernehmen, dauert einige Sekunden, sie alle zu prüfen "
                                 "viele Stunden.\n\nTrotzdem importieren?"_s;
    // The NUL after the last comma is dropped and leaves that field empty, so the count remains
    // 1.000.001. Both warnings are joined into one question, the zeros first, and the user is
    // asked once.
    QTest::newRow("and a NUL") << QByteArray(limit, ',') + '\0'
                               << u"Die Datei \u201E<file>\u201C enthält Nullzeichen und ist wohl keine "
                                  "Textdatei. Die Nullzeichen werden beim Import weggelassen.\n\nSie enthält "
                                  "1.000.001 Einträge. Sie in die Domainliste zu übernehmen, dauert einige "
                                  "Sekunden, sie alle zu prüfen viele Stunden.\n\nTrotzdem importieren?"_s;
}

void TestDomainListFile::manyFieldsAsk()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, question);

    QTemporaryDir dir;
    const QString path = write(dir, bytes);
    const Result<DomainListFile::Lines> list = DomainListFile::read(path);
    QVERIFY(list);
    QCOMPARE(list->question, question.replace(u"<file>"_s, path));
    QCOMPARE(list->fieldCount, bytes.count(',') + 1);
    // The fields are all empty, so each leaves nothing but its line end.
    QCOMPARE(list->lines, u"\r\n"_s.repeated(list->fieldCount));
}

QTEST_APPLESS_MAIN(TestDomainListFile)
#include "tst_domainlistfile.moc"

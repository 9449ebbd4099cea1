/*
 * Runs the import's click handler without a window: Command5_Click() takes a path from Text7 of an
 * in-memory view and appends the lines of that file to Text1, while a scripted dialog records
 * messages and supplies answers. A test fills the view, and the answers where a question is due,
 * before the click, then inspects the recorded dialogs and Text1. An empty path, a failed read or
 * a question answered with no leaves Text1 as it was.
 */
#include "files/DomainListImport.h"
#include "files/ImportView.h"
#include "tests/mock/ScriptedMessageDialog.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString title = u"Domainliste importieren"_s;

// Text1 and Text7 in memory; counts the insertions, since the window must get one.
class MemoryImportView : public ImportView
{
public:
    QString Text7() const override { return text7; }
    void appendToText1(const QString& lines) override
    {
        text1 += lines;
        ++appends;
    }

    QString text1;
    QString text7;
    int appends = 0;
};

// Members are initialised in the order declared, so view and dialog must stand above import, which
// is built from them. Tests change both after construction and expect import to work on those very
// objects.
struct Rig
{
    QTemporaryDir dir;
    MemoryImportView view;
    ScriptedMessageDialog dialog;
    DomainListImport import{view, dialog};

    // The name is fixed, so a second call in the same rig overwrites the first file. The bytes are
    // flushed when the QFile closes on return.
    QString file(const QByteArray& bytes)
    {
        const QString path = dir.filePath(u"domains.txt"_s);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
        return path;
    }
};

} // namespace

class TestDomainListImport : public QObject
{
    Q_OBJECT

private slots:
    void emptyPathAsksForAFile();
    void appendsFields_data();
    void appendsFields();
    void importTwiceListsTwice();
    void failureKeepsText1();
    void questionDecides_data();
    void questionDecides();
};

void TestDomainListImport::emptyPathAsksForAFile()
{
    Rig rig;
    rig.view.text1 = u"a.de\r\n"_s;
    rig.import.Command5_Click();
    QCOMPARE(rig.dialog.shown.size(), 1);
    QCOMPARE(rig.dialog.shown[0].title, title);
    QCOMPARE(rig.dialog.shown[0].prompt,
             u"Bitte wählen Sie zuerst eine Textdatei mit einer Liste der zu importierenden Domains aus!"_s);
    QVERIFY(!rig.dialog.shown[0].question);
    QCOMPARE(rig.view.text1, u"a.de\r\n"_s);
}

void TestDomainListImport::appendsFields_data()
{
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");

    QTest::newRow("three names") << u""_s << QByteArray("a.de,b.de\r\nc.de\r\n") << u"a.de\r\nb.de\r\nc.de\r\n"_s;
    QTest::newRow("after a final line break") << u"x.de\r\n"_s << QByteArray("y.de") << u"x.de\r\ny.de\r\n"_s;
    // Lines are appended as they are, with no line break put before them: x.de without a line end
    // merges with y.de into x.dey.de.
    QTest::newRow("joins a last line") << u"x.de"_s << QByteArray("y.de\r\n") << u"x.dey.de\r\n"_s;
    QTest::newRow("empty line") << u""_s << QByteArray("a.de\r\n\r\nb.de") << u"a.de\r\n\r\nb.de\r\n"_s;
    // No field, so appendToText1() is not called at all: appendsFields() expects 0 insertions for
    // this row and 1 for the others.
    QTest::newRow("empty file") << u"x.de"_s << QByteArray() << u"x.de"_s;
    QTest::newRow("saved as ANSI") << u""_s << QByteArray("m\xfcller.de\r\n") << u"müller.de\r\n"_s;
}

void TestDomainListImport::appendsFields()
{
    QFETCH(QString, text1);
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);

    Rig rig;
    rig.view.text1 = text1;
    rig.view.text7 = rig.file(file);
    rig.import.Command5_Click();
    QVERIFY(rig.dialog.shown.isEmpty());
    QCOMPARE(rig.view.text1, expected);
    QCOMPARE(rig.view.appends, file.isEmpty() ? 0 : 1);
}

void TestDomainListImport::importTwiceListsTwice()
{
    Rig rig;
    // The blank after the comma and the quotation marks are dropped, leaving two names per click.
    // Names already listed are not filtered out.
    rig.view.text7 = rig.file("a.de, \"b.de\"\n");
    rig.import.Command5_Click();
    rig.import.Command5_Click();
    QCOMPARE(rig.view.text1, u"a.de\r\nb.de\r\na.de\r\nb.de\r\n"_s);
}

void TestDomainListImport::failureKeepsText1()
{
    Rig rig;
    rig.view.text1 = u"a.de"_s;
    // A folder as path fails for root too, whereas missing permissions would not stop root.
    rig.view.text7 = rig.dir.path();
    rig.import.Command5_Click();
    QCOMPARE(rig.dialog.shown.size(), 1);
    QCOMPARE(rig.dialog.shown[0].title, title);
    QCOMPARE(rig.dialog.shown[0].prompt, u"\u201E"_s + rig.dir.path()
                                             + u"\u201C ist ein Ordner, keine Datei.\n\n"
                                               "Die Domainliste bleibt unverändert."_s);
    QCOMPARE(rig.view.text1, u"a.de"_s);
    QCOMPARE(rig.view.appends, 0);
}

void TestDomainListImport::questionDecides_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("yes") << true << u"x.de\r\na.de\r\n"_s;
    QTest::newRow("no") << false << u"x.de\r\n"_s;
}

void TestDomainListImport::questionDecides()
{
    QFETCH(bool, yes);
    QFETCH(QString, expected);

    Rig rig;
    rig.view.text1 = u"x.de\r\n"_s;
    // Length 5 keeps the literal from ending at the NUL. That NUL raises the question, and
    // dropping it gives a.de.
    rig.view.text7 = rig.file(QByteArray("a.\0de", 5));
    rig.dialog.answers = {yes};
    rig.import.Command5_Click();
    QCOMPARE(rig.dialog.shown.size(), 1);
    QVERIFY(rig.dialog.shown[0].question);
    QCOMPARE(rig.dialog.shown[0].title, title);
    QVERIFY(rig.dialog.shown[0].prompt.contains(u"Nullzeichen"_s));
    QCOMPARE(rig.view.text1, expected);
}

QTEST_APPLESS_MAIN(TestDomainListImport)
#include "tst_domainlistimport.moc"

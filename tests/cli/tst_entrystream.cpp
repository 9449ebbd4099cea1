#include "cli/EntryStream.h"
#include "files/DomainListFile.h"
#include "files/FieldReader.h"

#include <QStringDecoder>
#include <QTest>

using namespace Qt::StringLiterals;

// Standard input comes in pieces of any size; what is read must not depend on
// where they end.
class TestEntryStream : public QObject
{
    Q_OBJECT

private slots:
    void readsAsTheImport_data();
    void readsAsTheImport();
};

void TestEntryStream::readsAsTheImport_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("lines and commas") << QByteArray("a.de,b.de\r\nc.de\r\n") << QStringList{u"a.de"_s, u"b.de"_s, u"c.de"_s};
    QTest::newRow("no final line end") << QByteArray("a.de\nb.de") << QStringList{u"a.de"_s, u"b.de"_s};
    QTest::newRow("lone CR ends a line") << QByteArray("a.de\rb.de\r") << QStringList{u"a.de"_s, u"b.de"_s};
    QTest::newRow("empty line, blanks after the end") << QByteArray("a.de\r\n\r\nb.de\r\n   ")
                                                      << QStringList{u"a.de"_s, u""_s, u"b.de"_s};
    QTest::newRow("quoted comma and blank") << QByteArray("\"a.de, \"  ,b.de\n") << QStringList{u"a.de, "_s, u"b.de"_s};
    QTest::newRow("quotation left open") << QByteArray("\"a.de\nb.de\n") << QStringList{u"a.de"_s, u"b.de"_s};
    QTest::newRow("comma at the end") << QByteArray("a.de,") << QStringList{u"a.de"_s, u""_s};
    QTest::newRow("letters beyond ASCII") << QByteArray("m\xc3\xbcller.de\nb\xc3\xbc" "cher.de")
                                          << QStringList{u"müller.de"_s, u"bücher.de"_s};
    // Latin-1 in a UTF-8 list: the invalid byte must not take the comma with it.
    QTest::newRow("invalid byte before a comma") << QByteArray("a\xc3,b.de\n") << QStringList{u"a\ufffd"_s, u"b.de"_s};
    QTest::newRow("UTF-8 with mark") << QByteArray("\xef\xbb\xbf" "a.de\nb.de") << QStringList{u"a.de"_s, u"b.de"_s};
    QTest::newRow("UTF-16 LE with mark") << QByteArray("\xff\xfe" "a\0.\0d\0e\0\r\0\n\0b\0", 16)
                                         << QStringList{u"a.de"_s, u"b"_s};
    QTest::newRow("UTF-16 BE, mark again later") << QByteArray("\xfe\xff\0a\0\n\xfe\xff\0b", 10)
                                                 << QStringList{u"a"_s, u"\ufeffb"_s};
    QTest::newRow("shorter than a mark") << QByteArray("a") << QStringList{u"a"_s};
    QTest::newRow("nothing") << QByteArray() << QStringList{};
}

void TestEntryStream::readsAsTheImport()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, entries);

    // The import's own reading of the whole text.
    QStringList imported;
    const QString text = QStringDecoder(DomainListFile::encodingOf(bytes)).decode(bytes);
    for (FieldReader reader(text); !reader.atEnd();)
        imported.append(reader.next());
    QCOMPARE(imported, entries);

    for (const qsizetype pieceSize : {1, 2, 3, 5, 4096}) {
        EntryStream stream;
        QStringList read;
        for (qsizetype at = 0; at < bytes.size(); at += pieceSize)
            read += stream.feed(QByteArrayView(bytes).sliced(at, std::min(pieceSize, bytes.size() - at)));
        read += stream.finish();
        QVERIFY2(read == entries, qPrintable(u"pieces of %1: "_s.arg(pieceSize) + read.join(u'|')));
    }
}

QTEST_APPLESS_MAIN(TestEntryStream)
#include "tst_entrystream.moc"

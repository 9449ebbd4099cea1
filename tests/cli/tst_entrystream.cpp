/*
 * Checks that bytes fed in pieces split into the same entries as the whole text read at once. A
 * data row gives raw bytes and the expected list; the bytes are first decoded and split as a
 * whole, then passed to a fresh EntryStream for several piece sizes, where feed() returns the
 * entries whose end has been seen and finish() hands over what is still open. One set of rows uses
 * the default separators, the other adds semicolons and blanks. The last test keeps a single
 * stream across several feeds to pin down when entries come out.
 */
#include "cli/EntryStream.h"
#include "files/FieldReader.h"
#include "files/ListDecoder.h"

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
    void readsPastedNames_data();
    void readsPastedNames();
    void entriesComeAsTheirEndIsRead();
};

namespace {

// An entry of exactly the limit stays as it is; a longer one is cut to the limit and then given an
// ellipsis, so it ends up one character longer than maxEntryLength.
const QString longest(EntryStream::maxEntryLength, u'a');
const QString shortened = longest + u'\u2026';

} // namespace

void TestEntryStream::readsAsTheImport_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("lines and commas") << QByteArray("a.de,b.de\r\nc.de\r\n") << QStringList{u"a.de"_s, u"b.de"_s, u"c.de"_s};
    QTest::newRow("no final line end") << QByteArray("a.de\nb.de") << QStringList{u"a.de"_s, u"b.de"_s};
    QTest::newRow("lone CR ends a line") << QByteArray("a.de\rb.de\r") << QStringList{u"a.de"_s, u"b.de"_s};
    // Blanks after the last line end make no entry, while an empty line in the middle does. A
    // comma at the very end, further down, also leaves an empty entry behind it.
    QTest::newRow("empty line, blanks after the end") << QByteArray("a.de\r\n\r\nb.de\r\n   ")
                                                      << QStringList{u"a.de"_s, u""_s, u"b.de"_s};
    QTest::newRow("quoted comma and blank") << QByteArray("\"a.de, \"  ,b.de\n") << QStringList{u"a.de, "_s, u"b.de"_s};
    // The line end closes an open quotation, so a stray quote cannot swallow the names on the
    // lines below.
    QTest::newRow("quotation left open") << QByteArray("\"a.de\nb.de\n") << QStringList{u"a.de"_s, u"b.de"_s};
    QTest::newRow("comma at the end") << QByteArray("a.de,") << QStringList{u"a.de"_s, u""_s};
    // The literal is split because a hex escape takes all hex digits that follow: the c of "cher"
    // would become part of it.
    QTest::newRow("letters beyond ASCII") << QByteArray("m\xc3\xbcller.de\nb\xc3\xbc" "cher.de")
                                          << QStringList{u"müller.de"_s, u"bücher.de"_s};
    // Saved as "ANSI" on Windows.
    QTest::newRow("Windows-1252") << QByteArray("m\xfcller.de,\x80\x84x\n") << QStringList{u"müller.de"_s, u"€„x"_s};
    // C3 opens a two-byte sequence, but a comma cannot continue it, so the text counts as
    // Windows-1252 and the byte becomes Ã. In pieces of one byte this cannot be settled before the
    // comma arrives.
    QTest::newRow("Windows-1252 after a cut sequence") << QByteArray("a\xc3,b.de\n") << QStringList{u"aÃ"_s, u"b.de"_s};
    // The valid ü comes first and settles the text as UTF-8. The lone FC after it becomes U+FFFD
    // instead of turning the rest into Windows-1252, and the euro sign still decodes.
    QTest::newRow("UTF-8, invalid later") << QByteArray("m\xc3\xbcller.de\nx\xfcy,\xe2\x82\xac\n")
                                         << QStringList{u"müller.de"_s, u"x\ufffdy"_s, u"€"_s};
    QTest::newRow("UTF-8, four bytes") << QByteArray("a\xf0\x9f\x98\x80,b") << QStringList{u"a\U0001F600"_s, u"b"_s};
    QTest::newRow("UTF-8 cut by the end") << QByteArray("ab\xe2\x82") << QStringList{u"ab\u00e2\u201a"_s};
    QTest::newRow("UTF-8 with mark") << QByteArray("\xef\xbb\xbf" "a.de\nb.de") << QStringList{u"a.de"_s, u"b.de"_s};
    // The size is given because the bytes contain zeros, at which a plain C string would end: 2
    // for the mark and 7 characters of 2 bytes make 16.
    QTest::newRow("UTF-16 LE with mark") << QByteArray("\xff\xfe" "a\0.\0d\0e\0\r\0\n\0b\0", 16)
                                         << QStringList{u"a.de"_s, u"b"_s};
    QTest::newRow("UTF-16 BE, mark again later") << QByteArray("\xfe\xff\0a\0\n\xfe\xff\0b", 10)
                                                 << QStringList{u"a"_s, u"\ufeffb"_s};
    QTest::newRow("shorter than a mark") << QByteArray("a") << QStringList{u"a"_s};
    QTest::newRow("nothing") << QByteArray() << QStringList{};

    // Fields longer than any name are kept only as far as they are shown.
    QTest::newRow("the longest entry") << longest.toLatin1() << QStringList{longest};
    QTest::newRow("one long line") << QByteArray(5000, 'a') << QStringList{shortened};
    QTest::newRow("long field, then names") << QByteArray(5000, 'a') + ",b.de\r\nc.de"
                                             << QStringList{shortened, u"b.de"_s, u"c.de"_s};
    // Blanks at the end are dropped before the length counts, so there is no ellipsis here. In the
    // next row the z makes the same blanks part of the entry, and it is cut.
    QTest::newRow("name and many blanks") << "a" + QByteArray(5000, ' ') + "\t,b" << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("many blanks inside") << "a" + QByteArray(5000, ' ') + "z\n"
                                        << QStringList{u'a' + QString(EntryStream::maxEntryLength - 1, u' ') + u'\u2026'};
    QTest::newRow("long quotation with commas") << '"' + QByteArray(2500, ',') + "\"z  ,b"
                                                << QStringList{QString(EntryStream::maxEntryLength, u',') + u'\u2026', u"b"_s};
    QTest::newRow("long quotation left open") << '"' + QByteArray(2500, ',') + "\rb"
                                              << QStringList{QString(EntryStream::maxEntryLength, u',') + u'\u2026', u"b"_s};
    // The second quote is an ordinary character, since the quotation has already ended. It makes
    // the 3000 blanks before it count: "q," and maxEntryLength - 2 blanks fill the limit.
    QTest::newRow("short quotation, long rest") << "\"q,\"" + QByteArray(3000, ' ') + "\"" + QByteArray(3000, ' ') + ",b"
                                                << QStringList{u"q,"_s + QString(EntryStream::maxEntryLength - 2, u' ') + u'\u2026', u"b"_s};
    // The blank inside the quotes stays, the 5000 outside go. The second line is a lone comma with
    // an empty entry on either side.
    QTest::newRow("short quotation, blanks after") << "\"q \"" + QByteArray(5000, ' ') + "\n,"
                                                   << QStringList{u"q "_s, u""_s, u""_s};
}

void TestEntryStream::readsAsTheImport()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, entries);

    // The import's own reading of the whole text.
    QStringList imported;
    const QString text = ListDecoder::decoded(bytes);
    for (FieldReader reader(text); !reader.atEnd();)
        imported.append(EntryStream::entry(reader.next()));
    // Checked before the stream, so that a wrong expectation or a change in the import shows up
    // here and not as a fault of the pieces.
    QCOMPARE(imported, entries);

    // Size 1 cuts inside multi-byte characters and between CR and LF, 2 keeps UTF-16 units whole,
    // 3 and 5 shift the cuts, and 4096 splits a field of 5000 letters while short rows go in at
    // once.
    for (const qsizetype pieceSize : {1, 2, 3, 5, 4096}) {
        EntryStream stream;
        QStringList read;
        for (qsizetype at = 0; at < bytes.size(); at += pieceSize)
            read += stream.feed(QByteArrayView(bytes).sliced(at, std::min(pieceSize, bytes.size() - at)));
        read += stream.finish();
        // Some rows hold thousands of characters, so the message shows the first 200.
        QVERIFY2(read == entries, qPrintable(u"pieces of %1: "_s.arg(pieceSize) + read.join(u'|').left(200)));
    }
}

// With semicolons and blanks as separators too; the empty entries, which avelin-check
// passes over, left aside.
void TestEntryStream::readsPastedNames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("a spreadsheet's CSV") << QByteArray("Firma;Domain\r\n\"M\xc3\xbcller GmbH\";mueller.de\r\n")
                                         << QStringList{u"Firma"_s, u"Domain"_s, u"Müller GmbH"_s, u"mueller.de"_s};
    QTest::newRow("blanks and a separator") << QByteArray("a.de  b.de ,\tc.de;  d.de \r\n e.de")
                                            << QStringList{u"a.de"_s, u"b.de"_s, u"c.de"_s, u"d.de"_s, u"e.de"_s};
    QTest::newRow("semicolons at the ends") << QByteArray(";a;;b;") << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("long field, then names") << QByteArray(5000, 'a') + " b.de;c.de"
                                             << QStringList{shortened, u"b.de"_s, u"c.de"_s};
    // Blanks inside quotes do not separate, so they fill the entry up to the limit and the z is
    // cut off; the blanks after the z do end the field.
    QTest::newRow("long quotation with blanks") << '"' + QByteArray(2500, ' ') + "\"z  b"
                                                << QStringList{QString(EntryStream::maxEntryLength, u' ') + u'\u2026', u"b"_s};
    QTest::newRow("short quotation, long rest") << "\"q \"" + QByteArray(3000, 'r') + " b"
                                                << QStringList{u"q "_s + QString(EntryStream::maxEntryLength - 2, u'r') + u'\u2026', u"b"_s};
}

void TestEntryStream::readsPastedNames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, entries);
    constexpr FieldReader::Separators separators = FieldReader::Separators::CommasSemicolonsBlanks;
    // A null QString equals an empty one, so this removes both kinds.
    const auto named = [](QStringList list) {
        list.removeAll(QString());
        return list;
    };

    QCOMPARE(named(EntryStream::fields(ListDecoder::decoded(bytes), separators)), entries);
    for (const qsizetype pieceSize : {1, 2, 3, 5, 4096}) {
        EntryStream stream(separators);
        QStringList read;
        for (qsizetype at = 0; at < bytes.size(); at += pieceSize)
            read += stream.feed(QByteArrayView(bytes).sliced(at, std::min(pieceSize, bytes.size() - at)));
        read += stream.finish();
        QVERIFY2(named(read) == entries, qPrintable(u"pieces of %1: "_s.arg(pieceSize) + read.join(u'|').left(200)));
    }
}

// Input without line ends must not wait for one: names go on as soon as they are read.
void TestEntryStream::entriesComeAsTheirEndIsRead()
{
    EntryStream stream;
    // The c has no end yet and is held for the next feed. The extra parentheses keep the comma in
    // the braces from splitting the macro's arguments.
    QCOMPARE(stream.feed("a.de,b.de,c"), (QStringList{u"a.de"_s, u"b.de"_s}));
    // CR ends the entry at once, without waiting to see whether LF follows.
    QCOMPARE(stream.feed(".de\r"), QStringList{u"c.de"_s});
    // The LF belongs to the CR of the previous feed and must not add an empty entry. The letters
    // after it stay open.
    QCOMPARE(stream.feed("\n" + QByteArray(1 << 20, 'x')), QStringList{});
    // The field reaches 2 × 1048576 letters over two feeds and still comes out as one shortened
    // entry.
    QCOMPARE(stream.feed(QByteArray(1 << 20, 'x') + ",d.de,"), (QStringList{QString(EntryStream::maxEntryLength, u'x') + u'\u2026', u"d.de"_s}));
    // The comma that closed the last feed leaves one empty entry, which appears when the input
    // ends.
    QCOMPARE(stream.finish(), QStringList{QString()});
}

QTEST_APPLESS_MAIN(TestEntryStream)
#include "tst_entrystream.moc"

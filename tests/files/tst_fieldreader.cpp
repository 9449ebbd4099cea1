/*
 * Pins down how FieldReader cuts text into fields, under two sets of separators: commas alone, and
 * commas, semicolons and blanks together. The tables pair a text with the fields expected from it;
 * readAll collects what the reader gives, and the whole lists are compared, so a surplus or lost
 * empty field fails as surely as a wrong text. Line ends separate fields under both sets, and the
 * reader doesn't report where a line ended.
 */
#include "files/FieldReader.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestFieldReader : public QObject
{
    Q_OBJECT

private slots:
    void fields_data();
    void fields();
    void pastedNames_data();
    void pastedNames();
};

void TestFieldReader::fields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fields");

    // What a domain list holds.
    QTest::newRow("two names, then one") << u"a.de,b.de\r\nc.de\r\n"_s << QStringList{u"a.de"_s, u"b.de"_s, u"c.de"_s};
    QTest::newRow("blanks around a name") << u"   example.de   \r\n"_s << QStringList{u"example.de"_s};
    QTest::newRow("quoted comma and blank") << u"\"example.de, \"\r\n"_s << QStringList{u"example.de, "_s};
    // An empty line counts as one empty field, so it isn't lost from the list.
    QTest::newRow("empty line") << u"a.de\r\n\r\nb.de\r\n"_s << QStringList{u"a.de"_s, u""_s, u"b.de"_s};
    QTest::newRow("digits only") << u"0042\r\n"_s << QStringList{u"0042"_s};
    QTest::newRow("number and date stay text") << u"1.50,01.02.2026,1e3"_s
                                               << QStringList{u"1.50"_s, u"01.02.2026"_s, u"1e3"_s};
    QTest::newRow("letters beyond ASCII") << u"müller.de"_s << QStringList{u"müller.de"_s};
    // No text gives no field, whereas a lone line end, further down, gives one empty field.
    QTest::newRow("nothing") << u""_s << QStringList{};

    // Blanks and separators.
    QTest::newRow("tab is a blank") << u"\ta.de \t,\tb.de\t"_s << QStringList{u"a.de"_s, u"b.de"_s};
    QTest::newRow("blanks inside stay") << u"a \tb"_s << QStringList{u"a \tb"_s};
    QTest::newRow("blanks between commas") << u"a,  ,b"_s << QStringList{u"a"_s, u""_s, u"b"_s};
    QTest::newRow("blank line") << u"  \r\na"_s << QStringList{u""_s, u"a"_s};
    QTest::newRow("leading comma") << u",a"_s << QStringList{u""_s, u"a"_s};
    // A comma promises another field even if the text stops there. A line end doesn't: "a\r\n"
    // would give just a.
    QTest::newRow("comma at end of text") << u"a,"_s << QStringList{u"a"_s, u""_s};
    QTest::newRow("comma at end of line") << u"a,\r\nb"_s << QStringList{u"a"_s, u""_s, u"b"_s};

    // Line ends.
    QTest::newRow("lone LF") << u"a\nb\n"_s << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("lone CR") << u"a\rb\r"_s << QStringList{u"a"_s, u"b"_s};
    // If CR and LF each ended a line, this text would give three empty fields between a and b
    // instead of one.
    QTest::newRow("CR LF is one line end") << u"a\r\n\r\nb"_s << QStringList{u"a"_s, u""_s, u"b"_s};
    QTest::newRow("last line without line end") << u"a\r\nb"_s << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("only a line end") << u"\r\n"_s << QStringList{u""_s};
    // Blanks after the last line end make no field, but blanks that a line end follows do, as in
    // "blank line" above.
    QTest::newRow("blanks after the last line") << u"a\r\n  \t "_s << QStringList{u"a"_s};
    QTest::newRow("only blanks") << u"   "_s << QStringList{};

    // Quotation marks.
    QTest::newRow("two quoted") << u"\"a\",\"b\""_s << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("empty quoted") << u"\"\"\r\n"_s << QStringList{u""_s};
    QTest::newRow("blanks inside quotes stay") << u"  \" a \"  "_s << QStringList{u" a "_s};
    QTest::newRow("blanks after closing quote") << u"\"a b\"  ,c"_s << QStringList{u"a b"_s, u"c"_s};
    // Text after the closing quote joins the field up to the next separator, and its trailing
    // blank is cut: "ab" and cd become abcd.
    QTest::newRow("text after closing quote") << u"\"ab\"cd ,e"_s << QStringList{u"abcd"_s, u"e"_s};
    // A quotation mark opens a quotation just at the start of a field. Here it is an ordinary
    // character, so the comma still separates.
    QTest::newRow("quote inside unquoted") << u"ab\"c,d\""_s << QStringList{u"ab\"c"_s, u"d\""_s};
    // A forgotten closing quote thus spoils one line at most and can't swallow the rest of the
    // list.
    QTest::newRow("line end closes quote") << u"\"a,b\r\nc"_s << QStringList{u"a,b"_s, u"c"_s};
    QTest::newRow("quote open at end of text") << u"x\r\n\"a, b "_s << QStringList{u"x"_s, u"a, b "_s};
}

namespace {

QStringList readAll(QStringView text, FieldReader::Separators separators)
{
    QStringList read;
    // The loop asks atEnd before every next, since an empty field is a valid result and can't
    // serve as the sign of the end.
    for (FieldReader reader(text, separators); !reader.atEnd();)
        read.append(reader.next());
    return read;
}

} // namespace

void TestFieldReader::fields()
{
    QFETCH(QString, text);
    QFETCH(QStringList, fields);
    QCOMPARE(readAll(text, FieldReader::Separators::Commas), fields);
}

// Names as people paste them on a command line: semicolons and blanks separate too.
void TestFieldReader::pastedNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("a spreadsheet's CSV") << u"Firma;Domain\r\nMüller;mueller.de\r\n"_s
                                         << QStringList{u"Firma"_s, u"Domain"_s, u"Müller"_s, u"mueller.de"_s};
    QTest::newRow("quoted, semicolons") << u"\"Müller GmbH\";\"mueller.de\"\r\n"_s
                                        << QStringList{u"Müller GmbH"_s, u"mueller.de"_s};
    // Under commas alone, blanks inside a field stay; here the same kind of blank separates two
    // names.
    QTest::newRow("blanks") << u"a.de b.de\tc.de"_s << QStringList{u"a.de"_s, u"b.de"_s, u"c.de"_s};
    // The blanks around the comma, the semicolon and the line end merge with them. Counted
    // separately, they would put empty fields between the names.
    QTest::newRow("blanks around a separator are one with it") << u"a.de , b.de ;c.de  \r\nd.de"_s
                                                               << QStringList{u"a.de"_s, u"b.de"_s, u"c.de"_s, u"d.de"_s};
    QTest::newRow("a run of blanks") << u"  a.de     b.de  "_s << QStringList{u"a.de"_s, u"b.de"_s};
    // Unlike blanks, semicolons don't merge: two in a row enclose an empty field, and a final one
    // is followed by another.
    QTest::newRow("empty between semicolons") << u"a;;b;"_s << QStringList{u"a"_s, u""_s, u"b"_s, u""_s};
    // Quotes protect the blanks and the semicolon inside them; the first blank after the closing
    // quote separates again.
    QTest::newRow("quoted blanks and semicolons stay") << u"\" a; b \" c"_s << QStringList{u" a; b "_s, u"c"_s};
    QTest::newRow("text after closing quote, up to a blank") << u"\"ab\"cd e"_s << QStringList{u"abcd"_s, u"e"_s};
    QTest::newRow("commas as ever") << u"a.de,b.de\r\n"_s << QStringList{u"a.de"_s, u"b.de"_s};
}

void TestFieldReader::pastedNames()
{
    QFETCH(QString, text);
    QFETCH(QStringList, fields);
    QCOMPARE(readAll(text, FieldReader::Separators::CommasSemicolonsBlanks), fields);
}

QTEST_APPLESS_MAIN(TestFieldReader)
#include "tst_fieldreader.moc"

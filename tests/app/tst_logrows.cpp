#include "app/LogRows.h"
#include "run/ResultsLog.h"

#include <QGuiApplication>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The application's font, once there is an application.
const QFontMetricsF& metrics()
{
    static const QFontMetricsF metrics{QFont()};
    return metrics;
}

// As wide as the text's characters together, which is what a row is measured by.
qreal widthOf(const QString& text)
{
    qreal width = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const bool pair = text[at].isHighSurrogate();
        width += pair ? metrics().horizontalAdvance(text.mid(at, 2)) : metrics().horizontalAdvance(text[at]);
        at += pair ? 1 : 0;
    }
    return width + 0.01;
}

} // namespace

// Where the box's rows break: after a blank or hyphen where a line can break, anywhere in a word
// too long for a row, never inside a character.
class TestLogRows : public QObject
{
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
};

void TestLogRows::rows_data()
{
    QTest::addColumn<QStringList>("appended");
    QTest::addColumn<QString>("wide"); // a row is as wide as this
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("nothing") << QStringList() << u"abc"_s << QStringList();
    QTest::newRow("lines that fit") << QStringList{u"abc def\r\nab\r\n"_s} << u"abc def"_s
                                    << QStringList{u"abc def"_s, u"ab"_s, u""_s};
    QTest::newRow("after a blank") << QStringList{u"abc def ghi"_s} << u"abc def"_s
                                   << QStringList{u"abc def "_s, u"ghi"_s};
    QTest::newRow("blanks reach beyond") << QStringList{u"abc    def"_s} << u"abc"_s
                                         << QStringList{u"abc    "_s, u"def"_s};
    QTest::newRow("after a hyphen") << QStringList{u"ab-ab-ab"_s} << u"ab-ab"_s
                                    << QStringList{u"ab-"_s, u"ab-ab"_s};
    QTest::newRow("a long word anywhere") << QStringList{u"abcdefghij"_s} << u"abcd"_s
                                          << QStringList{u"abcd"_s, u"efgh"_s, u"ij"_s};
    QTest::newRow("a long word after a blank") << QStringList{u"ab cdefghij"_s} << u"abcd"_s
                                               << QStringList{u"ab "_s, u"cdef"_s, u"ghij"_s};
    QTest::newRow("whole characters")
        << QStringList{u"\U0001D11E\U0001D11E\U0001D11E"_s} << u"\U0001D11E\U0001D11E"_s
        << QStringList{u"\U0001D11E\U0001D11E"_s, u"\U0001D11E"_s};
    QTest::newRow("a line that grows") << QStringList{u"a\r\nPrüfe x....."_s, u"Ist noch frei\r\nb"_s}
                                       << u"Prüfe x....."_s
                                       << QStringList{u"a"_s, u"Prüfe "_s, u"x.....Ist "_s, u"noch frei"_s, u"b"_s};
    QTest::newRow("wrapped lines among others")
        << QStringList{u"aa aa\r\nc\r\nbb bb\r\nf"_s} << u"bb"_s
        << QStringList{u"aa "_s, u"aa"_s, u"c"_s, u"bb "_s, u"bb"_s, u"f"_s};
}

void TestLogRows::rows()
{
    QFETCH(QStringList, appended);
    QFETCH(QString, wide);
    QFETCH(QStringList, rows);

    ResultsLog log;
    LogRows layout(log);
    layout.setWidth(widthOf(wide), metrics());
    log.append(u"vorher ist vorher\r\n"_s);
    log.clear();
    layout.clear();
    for (const QString& text : appended) {
        log.append(text);
        layout.count(); // rows asked for between two appends
    }

    QStringList got;
    for (qsizetype row = 0; row < layout.count(); ++row) {
        const auto [start, end] = layout.bounds(row);
        got << log.text().mid(start, end - start);
        QCOMPARE(layout.continues(row), row + 1 < layout.count() && layout.bounds(row + 1).first == end);
    }
    QCOMPARE(got, rows);
    // Every position has the row that shows it; where a line breaks, the next one.
    for (qsizetype at = 0; at <= log.text().size(); ++at) {
        const auto [start, end] = layout.bounds(layout.rowOf(at));
        const qsizetype lineEnd = log.lineStart(log.lineAt(at)) + log.line(log.lineAt(at)).size();
        QVERIFY2(start <= at && (at < end || at >= lineEnd || end == start), qPrintable(QString::number(at)));
    }
}

QTEST_MAIN(TestLogRows)
#include "tst_logrows.moc"

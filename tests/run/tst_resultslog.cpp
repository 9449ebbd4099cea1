/*
 * Feeds text to a ResultsLog in pieces and compares what it gives back in two views: the raw text,
 * cut into lines, and the shown text, where a CR LF is one character. Qt Test runs each slot once
 * per row of the table its _data slot fills. Every run builds its own log, so no row depends on
 * another.
 */
#include "run/ResultsLog.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Its lines, whichever pieces they came in: a check line is completed by its answer.
class TestResultsLog : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void shownPositions_data();
    void shownPositions();
};

void TestResultsLog::lines_data()
{
    QTest::addColumn<QStringList>("appended");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("nothing") << QStringList() << QStringList();
    QTest::newRow("one line") << QStringList{u"a\r\n"_s} << QStringList{u"a"_s, u""_s};
    // The last three pieces hold one line end between them, so they must grow a single line, and
    // the CR LF after it opens an empty last line.
    QTest::newRow("completed later") << QStringList{u"a\r\n"_s, u"Prüfe b"_s, u"....."_s, u"frei\r\n"_s}
                                     << QStringList{u"a"_s, u"Prüfe b.....frei"_s, u""_s};
    QTest::newRow("many at once") << QStringList{u"a\r\nb\r\n\r\nc"_s} << QStringList{u"a"_s, u"b"_s, u""_s, u"c"_s};
    // The pair is halved between two pieces: the log has to join the CR it holds to the LF that
    // comes next, and count one line end.
    QTest::newRow("CR LF split") << QStringList{u"a\r"_s, u"\nb"_s} << QStringList{u"a"_s, u"b"_s};
}

void TestResultsLog::lines()
{
    QFETCH(QStringList, appended);
    QFETCH(QStringList, lines);
    ResultsLog log;
    // Filled and cleared first, so that a line start left over from before clear() would show up
    // in every row.
    log.append(u"vorher\r\n"_s);
    log.clear();
    for (const QString& text : appended)
        log.append(text);
    QStringList got;
    for (qsizetype i = 0; i < log.lineCount(); ++i) {
        got << log.line(i).toString();
        QCOMPARE(log.text().mid(log.lineStart(i), got.last().size()), got.last());
    }
    QCOMPARE(got, lines);
    QCOMPARE(log.text(), appended.join(QString()));
}

// As a box shows the log and a screen reader counts it: each CR LF one line end.
void TestResultsLog::shownPositions_data()
{
    QTest::addColumn<QStringList>("appended");
    QTest::addColumn<QString>("shown");

    QTest::newRow("nothing") << QStringList() << QString();
    QTest::newRow("CR LF") << QStringList{u"a\r\nbc\r\n"_s, u"d"_s} << u"a\nbc\nd"_s;
    QTest::newRow("CR LF split") << QStringList{u"a\r"_s, u"\nb"_s} << u"a\nb"_s;
    QTest::newRow("bare line feeds") << QStringList{u"\na\nb\r\n\nc"_s} << u"\na\nb\n\nc"_s;
    // Only the last CR has an LF behind it, so the six raw characters are shown as five.
    QTest::newRow("bare CR is text") << QStringList{u"a\rb\r\r\n"_s} << u"a\rb\r\n"_s;
}

void TestResultsLog::shownPositions()
{
    QFETCH(QStringList, appended);
    QFETCH(QString, shown);
    ResultsLog log;
    for (const QString& text : appended)
        log.append(text);

    QCOMPARE(log.shownSize(), shown.size());
    QCOMPARE(log.shownText(0, log.shownSize()), shown);
    // The end counts as a position too: there the round trip must still hold, and a range reaching
    // one past the end must give an empty text.
    for (qsizetype at = 0; at <= shown.size(); ++at) {
        QCOMPARE(log.shownPosition(log.position(at)), at);
        QCOMPARE(log.shownText(at, at + 1), shown.mid(at, 1));
    }
    // Each position of the text lands where the box shows it; inside a CR LF on the line end.
    for (qsizetype at = 0; at <= log.text().size(); ++at) {
        const qsizetype line = log.lineAt(at);
        // The cap keeps a position inside a CR LF at the end of its line: in "a\r\nb", position 2
        // gives min(2, 1) = 1, so the text expected before it is "a".
        const qsizetype column = std::min(at - log.lineStart(line), log.line(line).size());
        QCOMPARE(log.shownText(0, log.shownPosition(at)),
                 QString(log.text().left(log.lineStart(line) + column)).replace(u"\r\n"_s, u"\n"_s));
    }
}

QTEST_APPLESS_MAIN(TestResultsLog)
#include "tst_resultslog.moc"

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
};

void TestResultsLog::lines_data()
{
    QTest::addColumn<QStringList>("appended");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("nothing") << QStringList() << QStringList();
    QTest::newRow("one line") << QStringList{u"a\r\n"_s} << QStringList{u"a"_s, u""_s};
    QTest::newRow("completed later") << QStringList{u"a\r\n"_s, u"Prüfe b"_s, u"....."_s, u"frei\r\n"_s}
                                     << QStringList{u"a"_s, u"Prüfe b.....frei"_s, u""_s};
    QTest::newRow("many at once") << QStringList{u"a\r\nb\r\n\r\nc"_s} << QStringList{u"a"_s, u"b"_s, u""_s, u"c"_s};
    QTest::newRow("CR LF split") << QStringList{u"a\r"_s, u"\nb"_s} << QStringList{u"a"_s, u"b"_s};
}

void TestResultsLog::lines()
{
    QFETCH(QStringList, appended);
    QFETCH(QStringList, lines);
    ResultsLog log;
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

QTEST_APPLESS_MAIN(TestResultsLog)
#include "tst_resultslog.moc"

/*
 * Checks NumberText, Progress, WorkList and TimeStamp by calling them directly and comparing the
 * results with fixed tables, with a plain string kept as a model, or with properties that must
 * hold in every locale Qt knows. Qt Test runs a slot ending in _data first and then its partner
 * once per row. The two WorkList tests and the all-locales test have no table and build their
 * input themselves. State lives in local objects, so no test depends on another having run.
 */
#include "run/NumberText.h"
#include "run/Progress.h"
#include "run/TimeStamp.h"
#include "run/WorkList.h"

#include <QTest>

// The small texts and numbers a run keeps: number text, progress, the work list
// and the time stamp.
class TestRunText : public QObject
{
    Q_OBJECT

private slots:
    // A _data slot must carry the name of its test plus the suffix, and QFETCH needs the column's
    // exact name and type; a mismatch shows only at run time.
    void numberTextWrite_data();
    void numberTextWrite();
    void numberTextRead_data();
    void numberTextRead();
    void progress_data();
    void progress();
    void workListTakesAndPutsBack();
    void workListStaysLinear();
    void timeStamp_data();
    void timeStamp();
    void timeStampInEveryLocale();
};

// A value of zero or more gets a blank where a negative one has its sign: 57 becomes " 57", -3
// becomes "-3".
void TestRunText::numberTextWrite_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << 0.0 << " 0";
    QTest::newRow("57") << 57.0 << " 57";
    QTest::newRow("negative") << -3.0 << "-3";
    // Twelve digits must come out in full; a rounded or exponent form would fail here.
    QTest::newRow("large whole") << 123456789012.0 << " 123456789012";
    QTest::newRow("fraction") << 1.5 << " 1.5";
}

void TestRunText::numberTextWrite()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(NumberText::write(value), text);
}

// Reading skips leading blanks, takes the number at the start and ignores what follows it. Where
// no number begins the result is 0: "Text4" gives 0 because its digit comes after letters.
void TestRunText::numberTextRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");

    QTest::newRow("bare digit") << "0" << 0.0;
    QTest::newRow("one blank") << " 57" << 57.0;
    QTest::newRow("two blanks") << "  3" << 3.0;
    QTest::newRow("negative") << "-2" << -2.0;
    QTest::newRow("digits then text") << " 12abc" << 12.0;
    QTest::newRow("fraction") << " 1.25" << 1.25;
    QTest::newRow("initial field text") << "Text4" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("sign alone") << " -" << 0.0;
}

void TestRunText::numberTextRead()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(NumberText::read(text), value);
}

// The expected value is 100 less the remaining share in percent, rounded down: 200 of 300 gives
// 100 - 66.67 = 33.33, so 33. The shown figure is the same, but not below 0.
void TestRunText::progress_data()
{
    QTest::addColumn<qsizetype>("remaining");
    QTest::addColumn<double>("planned");
    QTest::addColumn<double>("value");
    QTest::addColumn<float>("shown");

    QTest::newRow("empty list") << qsizetype(0) << 300.0 << 100.0 << 100.0f;
    // 0 / 0 would be no number, so an empty list has to count as finished whatever was planned.
    QTest::newRow("empty list, nothing planned") << qsizetype(0) << 0.0 << 100.0 << 100.0f;
    QTest::newRow("200 of 300") << qsizetype(200) << 300.0 << 33.0 << 33.0f;
    QTest::newRow("4 of 10") << qsizetype(4) << 10.0 << 60.0 << 60.0f;
    QTest::newRow("after one wildcard") << qsizetype(87) << 88.0 << 1.0 << 1.0f;
    // More remains than was planned: 100 - 101.47 = -1.47 rounds down to -2.
    QTest::newRow("two-letter wildcard") << qsizetype(69) << 68.0 << -2.0 << 0.0f;
    // Exact arithmetic would give 0. The -1 pins a tiny rounding error below 0 that rounding down
    // turns into a whole step, so rearranging the division can break this row.
    QTest::newRow("equal: two-step division") << qsizetype(69) << 69.0 << -1.0 << 0.0f;
    QTest::newRow("nothing planned") << qsizetype(5) << 0.0 << -qInf() << 0.0f;
}

void TestRunText::progress()
{
    QFETCH(qsizetype, remaining);
    QFETCH(double, planned);
    QFETCH(double, value);
    QFETCH(float, shown);

    const double computed = Progress::value(remaining, planned);
    QCOMPARE(computed, value);
    QCOMPARE(Progress::shown(computed), shown);
}

void TestRunText::workListTakesAndPutsBack()
{
    WorkList list;
    list.setText(QStringLiteral("a\r\n\r\nb\r\n"));
    QCOMPARE(list.takeFirst(), QStringLiteral("a"));
    QCOMPARE(list.text(), QStringLiteral("\r\nb\r\n"));
    // The blank line is an entry of its own, so an empty result does not by itself mean that the
    // list is used up; isEmpty() tells the two apart.
    QCOMPARE(list.takeFirst(), QString());
    list.prepend(u"x.com\r\n");
    list.prepend(u"x.net\r\n"); // larger than the consumed front: the buffer grows
    QCOMPARE(list.text(), QStringLiteral("x.net\r\nx.com\r\nb\r\n"));
    // What takeFirst would give, and no empty entry after the last line end.
    QCOMPARE(list.first(2), (QStringList{QStringLiteral("x.net"), QStringLiteral("x.com")}));
    QCOMPARE(list.first(10), (QStringList{QStringLiteral("x.net"), QStringLiteral("x.com"), QStringLiteral("b")}));
    // Line ends count towards the length: 7 + 7 + 3 characters.
    QCOMPARE(list.length(), 17);
    QCOMPARE(list.takeFirst(), QStringLiteral("x.net"));
    QCOMPARE(list.takeFirst(), QStringLiteral("x.com"));
    QCOMPARE(list.takeFirst(), QStringLiteral("b"));
    QVERIFY(list.isEmpty());

    // A last entry without a line end is still given whole.
    list.setText(QStringLiteral("no line end"));
    QCOMPARE(list.takeFirst(), QStringLiteral("no line end"));
    QVERIFY(list.isEmpty());
    QCOMPARE(list.takeFirst(), QString());
}

void TestRunText::workListStaysLinear()
{
    // Put back far more than was taken, many times: the text must stay exact.
    WorkList list;
    QString expected = QStringLiteral("tail\r\n");
    list.setText(expected);
    for (int i = 0; i < 2000; ++i) {
        const QString line = QString::number(i) + QStringLiteral(".de\r\n");
        list.prepend(line);
        expected.prepend(line);
        // Passes 0, 3, 6 and so on take back the line just put in front, so 667 of the 2000 lines
        // go again. The + 2 removes the line end along with the text.
        if (i % 3 == 0) {
            list.takeFirst();
            expected.remove(0, expected.indexOf(QLatin1String("\r\n")) + 2);
        }
    }
    QCOMPARE(list.text(), expected);
}

void TestRunText::timeStamp_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");

    QTest::newRow("German") << "de_DE" << "18.12.2026 09:05:07";
    QTest::newRow("US") << "en_US" << "12/18/2026 9:05:07 AM";
    QTest::newRow("British") << "en_GB" << "18/12/2026 09:05:07";
    QTest::newRow("Finnish: a dot before the seconds too") << "fi_FI" << "18.12.2026 9.05.07";
    QTest::newRow("Yoruba: short time without seconds") << "yo_NG" << "18/12/2026 9:05:07";
    QTest::newRow("Canadian French: words between") << "fr_CA" << "2026-12-18 09 h 05 min 07";
    // No one's choice of format: the window's language then decides.
    QTest::newRow("C") << "C" << "18.12.2026 09:05:07";
    QTest::newRow("POSIX") << "POSIX" << "18.12.2026 09:05:07";
    QTest::newRow("C.UTF-8") << "C.UTF-8" << "18.12.2026 09:05:07";
}

void TestRunText::timeStamp()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    // Hour, minute and second have one digit each, which shows where a locale pads with zeros; 18
    // cannot be taken for a month.
    const QDateTime when(QDate(2026, 12, 18), QTime(9, 5, 7));
    QCOMPARE(TimeStamp(QLocale(locale)).text(when), text);
}

void TestRunText::timeStampInEveryLocale()
{
    const QDate day(2026, 12, 18);
    // Ten in the morning has the same two digits on a 12-hour and a 24-hour clock, so the "HH"
    // text below can be found in either.
    const QTime time(10, 5, 7);
    for (const QLocale& locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                          QLocale::AnyTerritory)) {
        const QString name = locale.name();
        const QString text = TimeStamp(locale).text(QDateTime(day, time));
        // Hours, minutes and seconds each show: one more of any gives another text.
        for (const QTime other : {time.addSecs(3600), time.addSecs(60), time.addSecs(1)})
            QVERIFY2(TimeStamp(locale).text(QDateTime(day, other)) != text, qPrintable(name + u' ' + text));

        // The seconds follow the minutes; where the locale separates hours and minutes
        // by one sign, by the same sign.
        const QString hours = locale.toString(time, u"HH");
        const QString minutes = locale.toString(time, u"mm");
        const QString seconds = locale.toString(time, u"ss");
        // Searched from the end, so that a date standing before the time cannot match first.
        // Missing seconds give -1, which fails the check below.
        const qsizetype secondsAt = text.lastIndexOf(seconds);
        const qsizetype minutesAt = text.lastIndexOf(minutes, secondsAt);
        QVERIFY2(minutesAt >= 0 && secondsAt > minutesAt + minutes.size(), qPrintable(name + u' ' + text));
        const QString shortTime = locale.toString(time, QLocale::ShortFormat);
        const qsizetype hoursEnd = shortTime.indexOf(hours) + hours.size();
        const QString shortSign = shortTime.mid(hoursEnd, 1);
        // Only a punctuation mark directly between hours and minutes qualifies: "10:05" and
        // "10.05" do, "10 h 05" does not, because a blank follows the hours.
        const bool oneSign = shortSign.size() == 1 && !shortSign[0].isLetterOrNumber() && !shortSign[0].isSpace()
            && shortTime.mid(hoursEnd + 1).startsWith(minutes);
        if (oneSign)
            QCOMPARE(text.mid(minutesAt + minutes.size(), secondsAt - minutesAt - minutes.size()), shortSign);
    }
}

// No application object is created, so the tested code has to work without one. The moc output is
// included because the Q_OBJECT class is declared in a source file.
QTEST_APPLESS_MAIN(TestRunText)
#include "tst_runtext.moc"

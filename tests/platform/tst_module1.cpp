/*
 * Checks how Module1::windowsDirFrom() chooses between a filled buffer and a fallback directory by
 * the reported length, and that the result ends in one backslash.
 */
#include "platform/Module1.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestModule1 : public QObject
{
    Q_OBJECT

private slots:
    void windowsDir_data();
    void windowsDir();
};

void TestModule1::windowsDir_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<unsigned>("reported");
    QTest::addColumn<QString>("windir");
    QTest::addColumn<QString>("dir");

    // Ten characters count, the length of C:\WINDOWS; the padding after them must not reach the
    // result.
    const QByteArray padded = QByteArray("C:\\WINDOWS").leftJustified(255, ' ');
    QTest::newRow("usual") << padded << 10u << u""_s << u"C:\\WINDOWS\\"_s;
    QTest::newRow("drive root keeps its backslash")
        << QByteArray("D:\\").leftJustified(255, ' ') << 3u << u""_s << u"D:\\"_s;
    QTest::newRow("lookup failed: WINDIR") << padded << 0u << u"E:\\Win"_s << u"E:\\Win\\"_s;
    QTest::newRow("lookup failed, no WINDIR") << padded << 0u << u""_s << u"C:\\WINDOWS\\"_s;
    // 300 exceeds the 255 bytes of the buffer, so the fallback is used. It already ends in a
    // backslash and gets no second one.
    QTest::newRow("longer than the buffer") << padded << 300u << u"F:\\W\\"_s << u"F:\\W\\"_s;
    QTest::newRow("254 characters fit")
        << QByteArray(254, 'x') + ' ' << 254u << u""_s << QString(254, u'x') + u"\\"_s;
}

void TestModule1::windowsDir()
{
    QFETCH(QByteArray, buffer);
    QFETCH(unsigned, reported);
    QFETCH(QString, windir);
    QFETCH(QString, dir);
    QCOMPARE(Module1::windowsDirFrom(buffer, reported, windir), dir);
}

QTEST_APPLESS_MAIN(TestModule1)
#include "tst_module1.moc"

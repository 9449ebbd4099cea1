#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

// The window program's command line, as a terminal or a script uses it.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void answeredWithoutDisplay_data();
    void answeredWithoutDisplay();
};

void TestCommandLine::answeredWithoutDisplay_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("printed"); // part of standard output

    QTest::newRow("--help") << u"--help"_s << u"\n  --server <ADRESSE> "_s;
    QTest::newRow("-h") << u"-h"_s << u"\n  --server <ADRESSE> "_s;
    QTest::newRow("--version") << u"--version"_s << u"avelin " AVELIN_VERSION "\n"_s;
    QTest::newRow("-v") << u"-v"_s << u"avelin " AVELIN_VERSION "\n"_s;
}

// Over ssh or in a script there is no display, and the window system cannot start.
void TestCommandLine::answeredWithoutDisplay()
{
    QFETCH(QString, option);
    QFETCH(QString, printed);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        environment.remove(name);
    QProcess avelin;
    avelin.setProcessEnvironment(environment);
    avelin.start(QStringLiteral(AVELIN), {option});
    QVERIFY(avelin.waitForFinished(20000));
    QCOMPARE(avelin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(avelin.exitCode(), 0);
    const QString output = QString::fromUtf8(avelin.readAllStandardOutput());
    QVERIFY2(output.contains(printed), qPrintable(output));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"

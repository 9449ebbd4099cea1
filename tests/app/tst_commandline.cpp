#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The three programs' command lines, as a terminal or a script uses them.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void answeredWithoutDisplay_data();
    void answeredWithoutDisplay();
    void readAlike_data();
    void readAlike();
};

namespace {

struct Outcome
{
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

void TestCommandLine::answeredWithoutDisplay_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("printed"); // part of standard output

    QTest::newRow("--help") << u"--help"_s << u"\n  --server <ADRESSE> "_s;
    QTest::newRow("-h") << u"-h"_s << u"\n  --server <ADRESSE> "_s;
    QTest::newRow("--version") << u"--version"_s << u"avelin " AVELIN_VERSION "\n"_s;
    QTest::newRow("-V") << u"-V"_s << u"avelin " AVELIN_VERSION "\n"_s;
}

// Over ssh or in a script there is no display, and the window system cannot start.
void TestCommandLine::answeredWithoutDisplay()
{
    QFETCH(QString, option);
    QFETCH(QString, printed);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        environment.remove(name);
    const Outcome outcome = run(QStringLiteral(AVELIN), {option}, environment);
    QCOMPARE(outcome.exitCode, 0);
    QVERIFY2(outcome.out.contains(printed), qPrintable(outcome.out));
    // Qt's own lines of the help in German too.
    QVERIFY2(!outcome.out.contains(u"Displays"_s), qPrintable(outcome.out));
}

// -v is --verbose and -V the version in each program; a wrong call ends with 2 in each,
// told on stderr. Where a bad value after it stops the program before it does anything,
// -v is shown to be read as meant.
void TestCommandLine::readAlike_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // part of standard output
    QTest::addColumn<QString>("err"); // the start of standard error

    const QString badListen = u"--listen=nirgends"_s;
    struct Program
    {
        QString name;
        QString path;
        // Options after which the program stops with exit code 2 before it does anything.
        QStringList stop;
        QString stopped;
    };
    const QList<Program> programs{
        // The window's own stops show a box as well.
        {u"avelin"_s, QStringLiteral(AVELIN), {}, {}},
        {u"avelin-server"_s, QStringLiteral(AVELIN_SERVER), {badListen}, u"avelin-server: --listen erwartet"_s},
#ifdef AVELIN_CHECK
        {u"avelin-check"_s, QStringLiteral(AVELIN_CHECK), {u"--format"_s, u"xml"_s}, u"avelin-check: --format erwartet"_s},
#endif
    };
    for (const Program& program : programs) {
        const QString& name = program.name;
        const QByteArray row = name.toUtf8() + ' ';
        QTest::newRow(row + "-V") << program.path << QStringList{u"-V"_s} << 0 << name + u" " AVELIN_VERSION "\n"_s
                                  << QString();
        QTest::newRow(row + "--version") << program.path << QStringList{u"--version"_s} << 0
                                         << name + u" " AVELIN_VERSION "\n"_s << QString();
        QTest::newRow(row + "help") << program.path << QStringList{u"--help"_s} << 0
                                    << u"\n  -V, --version "_s << QString();
        QTest::newRow(row + "help names -v") << program.path << QStringList{u"-h"_s} << 0
                                             << u"\n  -v, --verbose "_s << QString();
        if (!program.stop.isEmpty()) {
            QTest::newRow(row + "-v is --verbose") << program.path << QStringList{u"-v"_s} + program.stop << 2
                                                   << QString() << program.stopped;
            QTest::newRow(row + "--verbose") << program.path << QStringList{u"--verbose"_s} + program.stop << 2
                                             << QString() << program.stopped;
        }
        QTest::newRow(row + "unknown option") << program.path << QStringList{u"--schnell"_s} << 2 << QString()
                                              << name + u": Unbekannte Option „--schnell“. Hilfe: %1 --help\n"_s.arg(name);
        QTest::newRow(row + "unknown short option") << program.path << QStringList{u"-x"_s} << 2 << QString()
                                                    << name + u": Unbekannte Option „-x“. Hilfe: %1 --help\n"_s.arg(name);
        QTest::newRow(row + "missing value") << program.path << QStringList{u"--registry"_s} << 2 << QString()
                                             << name + u": Fehlerhafter Aufruf ("_s;
    }
    for (const Program& program : programs.first(2)) {
        QTest::newRow(program.name.toUtf8() + " argument")
            << program.path << QStringList{u"liste.txt"_s} << 2 << QString()
            << program.name + u": Unerwartetes Argument „liste.txt“: %1 nimmt keine Argumente. Hilfe: %1 --help\n"_s
                                  .arg(program.name);
    }
}

void TestCommandLine::readAlike()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"HOME"_s, home.path());
    environment.insert(u"XDG_RUNTIME_DIR"_s, home.path());
    const Outcome outcome = run(program, arguments, environment);
    QCOMPARE(outcome.exitCode, exitCode);
    QVERIFY2(outcome.out.contains(out), qPrintable(outcome.out));
    QVERIFY2(outcome.err.startsWith(err), qPrintable(outcome.err));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"

/*
 * Runs DesktopLauncher with shell scripts in the place of xdg-open and checks when it reports a
 * failure. The tests write the script into a temporary folder and make its folder the whole PATH;
 * init() and cleanup() save and restore the real one around each row. One script logs its
 * arguments and then ends as the row says, which shows whether and with what it was called. The
 * other sleeps, to outlast the launcher.
 */
#include "platform/Module1.h"
#include "platform/widgets/DesktopLauncher.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

// The launcher against an xdg-open of the test's own, first on PATH.
class TestDesktopLauncher : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensOnTheDesktop_data();
    void opensOnTheDesktop();
    void endsWhileOpening();

private:
    QByteArray m_path;
};

void TestDesktopLauncher::init()
{
    m_path = qgetenv("PATH");
}

// Qt Test calls this after a failed test too, so the changed PATH does not reach the next row.
void TestDesktopLauncher::cleanup()
{
    qputenv("PATH", m_path);
}

void TestDesktopLauncher::opensOnTheDesktop_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<QString>("xdgOpen"); // its exit; empty: there is none
    QTest::addColumn<bool>("fails");

    QTest::newRow("help") << u"hh.exe"_s << true << u"exit 0"_s << false;
    QTest::newRow("editor") << u"notepad.exe"_s << true << u"exit 0"_s << false;
    // What xdg-open ends with when no application takes the file, or the one it took failed.
    QTest::newRow("no browser") << u"hh.exe"_s << true << u"exit 3"_s << true;
    QTest::newRow("editor failed") << u"notepad.exe"_s << true << u"exit 4"_s << true;
    // The shell kills itself, so the process ends by a signal and not with an exit code of its
    // own.
    QTest::newRow("xdg-open killed") << u"hh.exe"_s << true << u"kill -9 $$"_s << true;
    QTest::newRow("no xdg-open") << u"hh.exe"_s << true << QString() << true;
    QTest::newRow("no file") << u"hh.exe"_s << false << u"exit 0"_s << true;
    QTest::newRow("another program") << u"calc.exe"_s << true << u"exit 0"_s << true;
}

void TestDesktopLauncher::opensOnTheDesktop()
{
    QFETCH(QString, program);
    QFETCH(bool, fileThere);
    QFETCH(QString, xdgOpen);
    QFETCH(bool, fails);

    const QTemporaryDir dir;
    const QString bin = dir.filePath(u"bin"_s);
    QVERIFY(QDir().mkpath(bin));
    const QString calls = dir.filePath(u"calls"_s);
    if (!xdgOpen.isEmpty()) {
        QFile script(bin + u"/xdg-open"_s);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Appends one line for each call, so a second call would show in the last comparison. The
        // row's command follows the logging, so failing openers are logged as well.
        script.write(u"#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1'\n%2\n"_s.arg(calls, xdgOpen).toUtf8());
        // Linux refuses to run a file that is still open for writing.
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
    }
    // Replaces PATH instead of adding to it: in the row without a script, an installed xdg-open
    // must not be found.
    qputenv("PATH", bin.toLocal8Bit());
    // A blank in the name, as in "Program Files": the whole rest is the file.
    const QString file = dir.filePath(u"Die Hilfe.htm"_s);
    if (fileThere) {
        QFile page(file);
        QVERIFY(page.open(QIODevice::WriteOnly));
    }

    DesktopLauncher launcher;
    QSignalSpy failed(&launcher, &ProgramLauncher::failed);
    const QString commandLine = Module1::GetWindowsDir() + program + u' ' + file;
    launcher.start(commandLine);
    // Done once no opener is left running.
    QTRY_VERIFY(launcher.findChildren<QProcess*>().isEmpty());
    QCOMPARE(failed.count(), fails ? 1 : 0);
    if (fails)
        QCOMPARE(failed[0][0].toString(), commandLine);
    // Not the reverse of fails: with exit 3, exit 4 or the kill, xdg-open was called and the
    // launch still counts as failed.
    const bool opened = fileThere && program != u"calc.exe"_s && !xdgOpen.isEmpty();
    // Without a call the log does not exist and reads as empty.
    QFile called(calls);
    QCOMPARE(called.open(QIODevice::ReadOnly) ? called.readAll() : QByteArray(),
             opened ? QUrl::fromLocalFile(file).toString().toUtf8() + '\n' : QByteArray());
}

// On a desktop it does not know, xdg-open waits for the application it started; the
// window may end meanwhile, and that is no failure.
void TestDesktopLauncher::endsWhileOpening()
{
    const QTemporaryDir dir;
    QFile script(dir.filePath(u"xdg-open"_s));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // exec turns the shell into sleep, so the launcher's own child is the one that lasts. The full
    // path is needed because PATH holds only the test folder.
    script.write("#!/bin/sh\nexec /bin/sleep 30\n");
    script.close();
    QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
    qputenv("PATH", dir.path().toLocal8Bit());
    const QString file = dir.filePath(u"avelin.temp.txt"_s);
    QFile results(file);
    QVERIFY(results.open(QIODevice::WriteOnly));

    // QProcess warns when it is destroyed while its process runs; this makes such a warning fail
    // the test.
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    auto launcher = std::make_unique<DesktopLauncher>();
    QSignalSpy failed(launcher.get(), &ProgramLauncher::failed);
    launcher->start(Module1::GetWindowsDir() + u"notepad.exe "_s + file);
    const QProcess* opener = launcher->findChild<QProcess*>();
    QVERIFY(opener);
    // Makes sure that the launcher is destroyed with a running opener, not one still starting.
    QTRY_COMPARE(opener->state(), QProcess::Running);
    QElapsedTimer ending;
    ending.start();
    launcher.reset();
    // 10 seconds are well below the 30 of the sleep: a launcher that waits for the opener to
    // finish fails here.
    QVERIFY(ending.elapsed() < 10000);
    QCOMPARE(failed.count(), 0);
}

QTEST_GUILESS_MAIN(TestDesktopLauncher)
#include "tst_desktoplauncher.moc"

#include "platform/widgets/DesktopLauncher.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#endif

#ifdef Q_OS_WIN

DesktopLauncher::~DesktopLauncher() = default;

void DesktopLauncher::start(const QString& commandLine)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process = {};
    std::wstring line = commandLine.toStdWString(); // CreateProcessW may write into it
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        emit failed(commandLine);
        return;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

#else

DesktopLauncher::~DesktopLauncher()
{
    // An opener still running waits for the application it started (xdg-open does so on
    // desktops it does not know); that application stays open when the window ends.
    for (QProcess* opener : findChildren<QProcess*>()) {
        opener->disconnect(this);
        opener->kill();
        opener->waitForFinished();
    }
}

void DesktopLauncher::start(const QString& commandLine)
{
    // The argument is everything after the program name, unquoted, as on Windows.
    const qsizetype blank = commandLine.indexOf(QLatin1Char(' '));
    const QString program = blank < 0 ? QString() : commandLine.first(blank).section(QLatin1Char('/'), -1);
    const QFileInfo file(blank < 0 ? QString() : commandLine.sliced(blank + 1));
    if ((program != QLatin1String("hh.exe") && program != QLatin1String("notepad.exe")) || !file.isFile()) {
        emit failed(commandLine);
        return;
    }
    // Not QDesktopServices: it only tells whether xdg-open started, and xdg-open itself
    // finds out whether any application takes the file ("no method available" without a
    // browser). Its exit code says so.
    auto* opener = new QProcess(this);
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(opener, &QProcess::finished, this, [this, opener, commandLine](int exitCode, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || exitCode != 0)
            emit failed(commandLine);
        opener->deleteLater();
    });
    connect(opener, &QProcess::errorOccurred, this, [this, opener, commandLine](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // a crash also finishes it
        emit failed(commandLine);
        opener->deleteLater();
    });
    opener->start(QStringLiteral("xdg-open"), {QUrl::fromLocalFile(file.absoluteFilePath()).toString()});
}

#endif

#include "platform/widgets/DesktopLauncher.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#endif

#ifdef Q_OS_WIN

bool DesktopLauncher::start(const QString& commandLine)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process = {};
    std::wstring line = commandLine.toStdWString(); // CreateProcessW may write into it
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

#else

bool DesktopLauncher::start(const QString& commandLine)
{
    // The argument is everything after the program name, unquoted, as on Windows.
    const qsizetype blank = commandLine.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return false;
    const QString program = commandLine.first(blank).section(QLatin1Char('/'), -1);
    const QString file = commandLine.sliced(blank + 1);
    if (program != QLatin1String("hh.exe") && program != QLatin1String("notepad.exe"))
        return false;
    if (!QFileInfo(file).isFile())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
}

#endif

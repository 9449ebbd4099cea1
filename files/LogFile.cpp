#include "files/LogFile.h"

#include "files/FileFault.h"
#include "files/SystemEncoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Why the log could not be saved, in German from start to end.
Failure unwritable(const QString& fileName, FileFault fault, bool opened)
{
    switch (fault) {
    case FileFault::Missing:
        return {QStringLiteral("Der Ordner \u201E%1\u201C existiert nicht.")
                    .arg(QDir::toNativeSeparators(QFileInfo(fileName).absolutePath()))};
    case FileFault::Folder:
        return {QStringLiteral("Der Name bezeichnet einen Ordner, keine Datei.")};
    case FileFault::NoPermission:
        return {QStringLiteral("Keine Berechtigung, in diese Datei zu schreiben.")};
    case FileFault::DiskFull:
        return {QStringLiteral("Der Datenträger ist voll.")};
    case FileFault::Other:
        break;
    }
    return {opened ? QStringLiteral("Die Datei konnte nicht vollständig geschrieben werden.")
                   : QStringLiteral("Die Datei lässt sich nicht öffnen.")};
}

Result<void> write(const QString& fileName, QStringView logText, QIODevice::OpenMode mode)
{
    // Exactly as typed: an empty name must not fall back to anything.
    if (fileName.isEmpty())
        return Failure{QStringLiteral("Es wurde kein Dateiname angegeben.")};
    if (QFileInfo(fileName).isDir())
        return unwritable(fileName, FileFault::Folder, false);

    QByteArray bytes = SystemEncoding::encode(logText);
    bytes.append("\r\n");
    QFile file(fileName);
    if (!file.open(mode))
        return unwritable(fileName, lastFileFault(), false);
    // One write, and the flush is checked too: a full disk may only show then.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return unwritable(fileName, lastFileFault(), true);
    return {};
}

} // namespace

Result<void> LogFile::append(const QString& fileName, QStringView logText)
{
    return write(fileName, logText, QIODevice::WriteOnly | QIODevice::Append);
}

Result<void> LogFile::replace(const QString& fileName, QStringView logText)
{
    return write(fileName, logText, QIODevice::WriteOnly | QIODevice::Truncate);
}

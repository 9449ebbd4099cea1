#include "files/LogFile.h"

#include "files/SystemText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString openFailure(const QString& fileName, const QFile& file)
{
    if (fileName.isEmpty())
        return QStringLiteral("Es wurde kein Dateiname angegeben.");
    const QFileInfo info(fileName);
    if (info.isDir())
        return QStringLiteral("Der Name bezeichnet einen Ordner, keine Datei.");
    if (!info.absoluteDir().exists())
        return QStringLiteral("Der Ordner \u201E%1\u201C existiert nicht.")
            .arg(info.absolutePath());
    if (file.error() == QFileDevice::PermissionsError)
        return QStringLiteral("Keine Berechtigung, in diese Datei zu schreiben.");
    return QStringLiteral("Die Datei lässt sich nicht öffnen (%1).").arg(file.errorString());
}

LogFile::Outcome write(const QString& fileName, QStringView logText, QIODevice::OpenMode mode)
{
    QByteArray bytes = SystemText::encode(logText);
    bytes.append("\r\n");

    QFile file(fileName);
    // Exactly as typed: an empty name must not fall back to anything.
    if (fileName.isEmpty() || QFileInfo(fileName).isDir() || !file.open(mode))
        return {false, openFailure(fileName, file)};
    // One write, and the close is checked too: a full disk may only show when flushing.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    const QString error = file.errorString();
    file.close();
    if (!written)
        return {false, QStringLiteral("Die Datei konnte nicht vollständig geschrieben werden, "
                                      "vielleicht ist der Datenträger voll (%1).").arg(error)};
    return {true, {}};
}

} // namespace

LogFile::Outcome LogFile::append(const QString& fileName, QStringView logText)
{
    return write(fileName, logText, QIODevice::WriteOnly | QIODevice::Append);
}

LogFile::Outcome LogFile::replace(const QString& fileName, QStringView logText)
{
    return write(fileName, logText, QIODevice::WriteOnly | QIODevice::Truncate);
}

#include "files/DomainListFile.h"

#include "files/FieldReader.h"
#include "files/FileFault.h"
#include "files/ListDecoder.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace {

const QLocale german(QLocale::German, QLocale::Germany);

Failure failed(const QString& message)
{
    return {message};
}

Failure tooLarge(const QString& path)
{
    return failed(QStringLiteral("Die Datei \u201E%1\u201C ist größer als %2 und damit zu groß für eine "
                                 "Domainliste.")
                      .arg(path, german.formattedDataSize(DomainListFile::maxBytes, 0,
                                                          QLocale::DataSizeTraditionalFormat)));
}

} // namespace

Result<DomainListFile::Lines> DomainListFile::read(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return unreadable(path, FileFault::Missing, false);
    if (info.isDir())
        return unreadable(path, FileFault::Folder, false);
    // Devices and pipes are refused before opening: one may never end, the other
    // blocks the open until someone writes to it.
    if (!info.isFile())
        return failed(QStringLiteral("\u201E%1\u201C ist keine gewöhnliche Datei.").arg(path));

    QByteArray bytes;
    { // the file is open only in here
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return unreadable(path, lastFileFault(), false);
        if (file.size() > maxBytes)
            return tooLarge(path);
        // One byte more than allowed shows a file that grew after its size was taken.
        bytes = file.read(maxBytes + 1);
        if (file.error() != QFileDevice::NoError)
            return unreadable(path, lastFileFault(), true);
        if (bytes.size() > maxBytes)
            return tooLarge(path);
    }
    return fromBytes(std::move(bytes), path);
}

Failure DomainListFile::unreadable(const QString& path, FileFault fault, bool opened)
{
    switch (fault) {
    case FileFault::Missing:
        // A drive without a medium looks like a missing file, so the message names both.
        return failed(QStringLiteral("Die Datei \u201E%1\u201C wurde nicht gefunden. Bitte prüfen Sie "
                                     "den Pfad und ob das Laufwerk bereit ist.").arg(path));
    case FileFault::Folder:
        return failed(QStringLiteral("\u201E%1\u201C ist ein Ordner, keine Datei.").arg(path));
    case FileFault::NoPermission:
        return failed(QStringLiteral("Keine Berechtigung, die Datei \u201E%1\u201C zu lesen.").arg(path));
    case FileFault::DiskFull: // reading fills no disk
    case FileFault::Other:
        break;
    }
    return failed((opened ? QStringLiteral("Die Datei \u201E%1\u201C lässt sich nicht lesen.")
                          : QStringLiteral("Die Datei \u201E%1\u201C lässt sich nicht öffnen."))
                      .arg(path));
}

DomainListFile::Lines DomainListFile::fromBytes(QByteArray bytes, const QString& path)
{
    QString text = ListDecoder::decoded(bytes);
    bytes.clear();
    // A text box can neither show nor keep a NUL, so one in the file means a binary
    // file (or a damaged one, padded with zeros); the user decides, and the NULs go.
    const bool hasNul = text.contains(QChar(0));
    if (hasNul)
        text.remove(QChar(0));

    Lines list;
    for (FieldReader reader(text); !reader.atEnd(); ++list.fieldCount) {
        list.lines += reader.next();
        list.lines += u"\r\n";
    }

    QStringList concerns;
    if (hasNul)
        concerns.append(QStringLiteral("Die Datei \u201E%1\u201C enthält Nullzeichen und ist wohl keine "
                                       "Textdatei. Die Nullzeichen werden beim Import weggelassen.")
                            .arg(path));
    if (list.fieldCount > maxFieldsWithoutAsking)
        concerns.append(QStringLiteral("%1 enthält %2 Einträge. Sie in die Domainliste zu übernehmen, "
                                       "dauert einige Sekunden, sie alle zu prüfen viele Stunden.")
                            .arg(hasNul ? QStringLiteral("Sie")
                                        : QStringLiteral("Die Datei \u201E%1\u201C").arg(path),
                                 german.toString(qlonglong(list.fieldCount))));
    if (!concerns.isEmpty())
        list.question = concerns.join(u"\n\n") + QStringLiteral("\n\nTrotzdem importieren?");
    return list;
}

#include "app/ProgramFiles.h"

#include <QDir>
#include <QFileInfo>

QString ProgramFiles::folder(const QString& programDir, const QString& fileName)
{
    if (QFileInfo(QDir(programDir), fileName).isFile())
        return programDir;
    // bin/ and share/ are siblings under every prefix, so this also holds after a relocation.
    const QString shared = QDir::cleanPath(programDir + QStringLiteral("/../share/avelin"));
    if (QFileInfo(QDir(shared), fileName).isFile())
        return shared;
    return programDir;
}

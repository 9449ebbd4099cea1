/*
 * Joins a directory and a file name as plain text, without consulting the file system.
 */
#include "platform/NativePath.h"

#include <QDir>

namespace NativePath {

QString join(QStringView directory, QStringView fileName)
{
    const QChar separator = QDir::separator();
    // A root "/" shrinks to nothing here and gets its separator back below: on Unix, "/" and "a"
    // give "/a".
    while (directory.endsWith(separator) || directory.endsWith(u'/'))
        directory.chop(1);
    QString path;
    path.reserve(directory.size() + 1 + fileName.size());
    path.append(directory).append(separator).append(fileName);
    return path;
}

} // namespace NativePath

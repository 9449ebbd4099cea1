#pragma once

#include <QString>
#include <QStringView>

namespace NativePath {

// The directory, exactly one native separator and the file name, also when the
// directory is a root that already ends in a separator ("C:\", "/").
QString join(QStringView directory, QStringView fileName);

} // namespace NativePath

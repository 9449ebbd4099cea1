#include "app/ProgramIcon.h"

QIcon ProgramIcon::icon()
{
    // Both sizes the desktop entry's icon is installed in: the small one for title bars
    // and task lists, which scaling the large one down would blur.
    QIcon icon;
    icon.addFile(QStringLiteral(":/avelin-48.png"), QSize(48, 48));
    icon.addFile(QStringLiteral(":/avelin-256.png"), QSize(256, 256));
    return icon;
}

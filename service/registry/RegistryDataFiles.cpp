/*
 * Composes the paths of the bootstrap copies and built-in tables without checking that anything
 * exists there; the state folder is worked out from the environment at each call.
 */
#include "service/registry/RegistryDataFiles.h"

#include <QDir>
#include <QStandardPaths>

namespace RegistryDataFiles {

QString stateFolder()
{
    // systemd may hand over several, separated by colons; the first is this unit's.
    const QString granted = qEnvironmentVariable("STATE_DIRECTORY").section(u':', 0, 0);
    if (!granted.isEmpty())
        return granted;
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/avelin");
}

QString refreshedBootstrap()
{
    return stateFolder() + u'/' + bootstrapName;
}

QString installedBootstrap()
{
    return QStringLiteral(AVELIN_DATA_DIR "/") + bootstrapName;
}

QString builtInBootstrap()
{
    return builtInTable(bootstrapName);
}

QString builtInTable(QLatin1StringView name)
{
    // The leading colon makes this a Qt resource path, which QFile opens like a file on disk.
    return QStringLiteral(":/avelin/registry/") + name;
}

} // namespace RegistryDataFiles

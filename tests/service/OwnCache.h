#pragma once

#include <QProcessEnvironment>
#include <QString>

// The environment for one of the programs that keeps what it refreshes (the RDAP
// bootstrap) in folder, as a user's cache, not in the user's own or a unit's.
inline QProcessEnvironment withCacheIn(const QString& folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), folder);
    environment.remove(QStringLiteral("STATE_DIRECTORY"));
    return environment;
}

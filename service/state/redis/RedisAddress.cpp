/*
 * A socket path wins over host and port, and its text leaves out the database number.
 */
#include "service/state/redis/RedisAddress.h"

QString RedisAddress::text() const
{
    if (!socketPath.isEmpty())
        return QStringLiteral("unix:") + socketPath;
    return tcp.text() + u'/' + QString::number(database);
}

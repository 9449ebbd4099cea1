/*
 * Judges a URL by its scheme and host alone.
 */
#include "net/SafeOrigin.h"

#include <QHostAddress>

namespace SafeOrigin {

bool isThisMachine(const QString& host)
{
    // Nothing is looked up: any other host name gives a null address, which is not loopback.
    return host.compare(u"localhost", Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

bool isSafe(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    return url.scheme() == u"https" || (url.scheme() == u"http" && isThisMachine(url.host()));
}

} // namespace SafeOrigin

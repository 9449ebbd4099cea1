/*
 * Cuts the path and query out of a request target, whether it starts with a slash or names scheme
 * and host first.
 */
#include "service/http/HttpRequest.h"

QUrl HttpRequest::url() const
{
    QByteArrayView rest = target;
    // The absolute form ("http://host/path?query") names the host too; only the
    // path and query say what is asked.
    if (!rest.startsWith('/')) {
        const qsizetype authority = rest.indexOf("//");
        const qsizetype path = authority < 0 ? -1 : rest.indexOf('/', authority + 2);
        const qsizetype query = authority < 0 ? -1 : rest.indexOf('?', authority + 2);
        const qsizetype start = path < 0 ? query : query < 0 ? path : std::min(path, query);
        rest = start < 0 ? QByteArrayView() : rest.sliced(start);
    }
    const qsizetype question = rest.indexOf('?');
    QUrl url;
    url.setPath(QString::fromUtf8(question < 0 ? rest : rest.first(question)), QUrl::TolerantMode);
    if (url.path().isEmpty())
        url.setPath(QStringLiteral("/"));
    if (question >= 0)
        url.setQuery(QString::fromUtf8(rest.sliced(question + 1)), QUrl::TolerantMode);
    return url;
}

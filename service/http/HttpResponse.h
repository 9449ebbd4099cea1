#pragma once

#include <QByteArray>
#include <QList>

#include <utility>

// One answer of the service: a status, a few headers and a small body.
struct HttpResponse
{
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // As sent: the status line, the headers with Date, Content-Length and, where it
    // says more than the default, Connection, and the body unless the answer is to
    // a HEAD request.
    // The first header of that name, empty when there is none.
    QByteArray header(QByteArrayView name) const;

    QByteArray toBytes(bool isHttp10, bool keepAlive, bool withBody) const;

    // A short German text for a status of the service's own: 400, 403, 404, 405, 413 or 414.
    static HttpResponse plain(int status);
};

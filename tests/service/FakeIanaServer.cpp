/*
 * Serves one settable body over HTTP, with the fields a client needs for caching. handleRequest()
 * notes the If-Modified-Since and decides whether the copy is still current; answer() writes the
 * reply after the delay, by the behaviour set at that time. The path asked for plays no part.
 */
#include "tests/service/FakeIanaServer.h"
#include "tests/net/ConnectionReset.h"

#include <QHttpServerRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

FakeIanaServer::FakeIanaServer()
{
    m_port = listen(QHostAddress::LocalHost, 0);
}

QUrl FakeIanaServer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/rdap/dns.json").arg(m_port));
}

bool FakeIanaServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const QByteArray since = request.value("If-Modified-Since");
    m_ifModifiedSince.append(since);
    // The date is compared as bytes, not as a time: even a later date gets the full body.
    const bool notModified = behaviour == Behaviour::NotModified && !since.isEmpty() && since == lastModified;
    // The client may give up during the delay; the pointer is then null and nothing is written.
    QPointer<QTcpSocket> client(socket);
    QTimer::singleShot(delay, this, [this, notModified, client] {
        if (client)
            answer(notModified, client);
    });
    return true;
}

void FakeIanaServer::answer(bool notModified, QTcpSocket* socket)
{
    QByteArray reply;
    switch (behaviour) {
    case Behaviour::Reset:
        resetConnection(socket);
        return;
    case Behaviour::ServerError:
        reply = QByteArrayLiteral("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n");
        break;
    case Behaviour::HtmlNotFound: {
        const QByteArray page("<html><body>Not Found</body></html>");
        reply = "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(page.size())
            + "\r\n\r\n" + page;
        break;
    }
    case Behaviour::Serve:
    case Behaviour::NotModified:
        // A 304 has neither length nor body, but repeats Last-Modified and Cache-Control, from
        // which a client can renew its copy.
        reply = notModified ? QByteArrayLiteral("HTTP/1.1 304 Not Modified\r\n")
                            : "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\n";
        reply += "Last-Modified: " + lastModified + "\r\nCache-Control: " + cacheControl + "\r\n\r\n";
        if (!notModified)
            reply += body;
        break;
    }
    socket->write(reply);
}

// Stays empty, as handleRequest() takes every request.
void FakeIanaServer::missingHandler(const QHttpServerRequest&, QTcpSocket*) {}

#pragma once

#include <QAbstractHttpServer>
#include <QByteArrayList>
#include <QUrl>

#include <chrono>

// IANA's data server on 127.0.0.1, serving the RDAP bootstrap the way a test tells it
// to, and remembering each request's If-Modified-Since.
class FakeIanaServer : public QAbstractHttpServer
{
    Q_OBJECT

public:
    enum class Behaviour {
        Serve,         // 200, the body, Last-Modified and Cache-Control
        NotModified,   // 304 when the request names Last-Modified, else as Serve
        ServerError,   // 500
        HtmlNotFound,  // 404, a web server's HTML page
        Reset,         // the connection is reset before any answer
    };
    Q_ENUM(Behaviour)

    FakeIanaServer();

    QUrl url() const;
    Behaviour behaviour = Behaviour::Serve;
    QByteArray body;
    QByteArray lastModified = QByteArrayLiteral("Thu, 23 Jul 2026 02:00:03 GMT");
    QByteArray cacheControl = QByteArrayLiteral("max-age=86400");
    // Answers this long after the request came, as a slow server does.
    std::chrono::milliseconds delay{0};

    // Each request's If-Modified-Since, empty where it had none.
    QByteArrayList ifModifiedSince() const { return m_ifModifiedSince; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    void answer(bool notModified, QTcpSocket* socket);

    quint16 m_port = 0;
    QByteArrayList m_ifModifiedSince;
};

#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QTcpSocket>

#include <optional>

// One answer as it came over the wire.
struct RawResponse
{
    int status = 0;
    QHash<QByteArray, QByteArray> headers; // by lower-case name
    QByteArray body;

    // The file a redirect leads to ("free.htm"), else the status code.
    QString page() const;
};

// A connection to a server on 127.0.0.1 that sends bytes exactly as a test gives
// them, without any client's own encoding, and reads the answers as they come.
class RawHttpConnection
{
public:
    // from: the client's own address, 127.0.0.x, for a test that needs another client.
    explicit RawHttpConnection(quint16 port, const QHostAddress& from = QHostAddress());

    // "METHOD TARGET HTTP/1.1" with a Host, the extra header lines and a blank line.
    static QByteArray request(const QByteArray& target, const QByteArray& extraHeaders = QByteArray(),
                              const QByteArray& method = "GET");
    static QByteArray check(const QByteArray& name, const QByteArray& extraHeaders = QByteArray());
    // A POST of body, framed by its Content-Length.
    static QByteArray post(const QByteArray& target, const QByteArray& body,
                           const QByteArray& extraHeaders = QByteArray());

    void send(const QByteArray& bytes);
    // Sends nothing more, as `nc -N` does after its input, and still reads.
    void halfClose();
    // The next answer, waiting for it as long as the server keeps the connection;
    // nothing once it has closed it (or after ten seconds). Without its body for
    // an answer to HEAD.
    std::optional<RawResponse> next(bool withBody = true);
    // Whether the server closes the connection (within ten seconds).
    bool waitForClose();
    bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

private:
    std::optional<RawResponse> take(bool withBody);

    QTcpSocket m_socket;
    QByteArray m_received;
};

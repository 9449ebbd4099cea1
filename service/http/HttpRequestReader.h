#pragma once

#include "service/http/HttpLimits.h"
#include "service/http/HttpRequest.h"

#include <QByteArray>

#include <optional>

// Reads the requests that one connection sends, one head at a time and never more
// than one request ahead: whatever a client sends, the reader holds no more than the
// limits allow before it either has a request or refuses the bytes. Only a POST may
// have a body, framed by Content-Length alone; any other body is refused, and with it
// every way of framing one that a proxy in front might read otherwise (RFC 9112).
class HttpRequestReader
{
public:
    explicit HttpRequestReader(const HttpLimits& limits) : m_limits(limits) {}

    // How many more bytes the reader takes now.
    qsizetype room() const;
    void append(QByteArrayView bytes);
    // Nothing of a next request has arrived yet.
    bool isEmpty() const { return m_buffer.isEmpty() && !m_awaitingBody; }

    // The next request whose head is complete, or nothing while more is needed or
    // once the bytes have been refused.
    std::optional<HttpRequest> next();
    // The status the connection's last answer gives when the bytes cannot be a
    // request we take: 400, 413, 414 or 505; 0 while they can.
    int refusal() const { return m_refusal; }
    // What the current head has said so far: its method, target and version once its
    // request line is read, and the headers read after it.
    const HttpRequest& headSoFar() const { return m_head.request; }

private:
    // What the head read so far says.
    struct Head
    {
        HttpRequest request;
        bool hasRequestLine = false;
        qsizetype headersStart = 0;
        int hosts = 0;
        int contentLengths = 0;
        bool contentLengthValid = true;
        qint64 contentLength = 0;
        bool transferEncoding = false;
        bool close = false;
        bool keepAlive = false;
    };

    bool readRequestLine(QByteArrayView line);
    bool readHeader(QByteArrayView line);
    qsizetype lineLimit() const;
    qsizetype firstBareCr(qsizetype end) const;
    void checkPartialLine();
    std::optional<HttpRequest> finishHead();
    std::optional<HttpRequest> takeBody();

    HttpLimits m_limits;
    // From the start of the current head on.
    QByteArray m_buffer;
    // Where the current line starts in the buffer, and how far it has been searched.
    qsizetype m_lineStart = 0;
    qsizetype m_searched = 0;
    Head m_head;
    // A POST whose head is read, while its body is still coming: the buffer holds only
    // the body then.
    std::optional<HttpRequest> m_awaitingBody;
    qsizetype m_bodyLength = 0;
    int m_refusal = 0;
};

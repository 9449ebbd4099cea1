#pragma once

#include <QtGlobal>

#include <chrono>

// What one client may ask of the check service's HTTP side, and for how long: the
// sizes are nginx's, the header timeout is shorter than its minute.
struct HttpLimits
{
    // Each with its line end. A longer request line is answered 414, longer headers 400.
    qsizetype longestRequestLine = 8 * 1024;
    qsizetype longestHeaderLine = 8 * 1024;
    qsizetype longestHeaders = 32 * 1024;
    // A POST's body, framed by Content-Length, within the header timeout: a form's list
    // of names. No other request has one; a longer body is answered 413.
    qsizetype longestBody = 64 * 1024;
    // Until a request's head is complete, counted from its first byte, or from the
    // connection's start for its first request.
    std::chrono::milliseconds headerTimeout{std::chrono::seconds(10)};
    // Between the last answer and the next request.
    std::chrono::milliseconds keepAliveTimeout{std::chrono::seconds(75)};
    // While a client does not take the answers it is sent.
    std::chrono::milliseconds sendTimeout{std::chrono::seconds(60)};
    // While a closing connection drains what the client still sends, at most; it ends
    // sooner once the client has sent nothing for the quiet time.
    std::chrono::milliseconds lingerTimeout{std::chrono::seconds(2)};
    std::chrono::milliseconds lingerQuietTime{200};
    // Requests on one connection that are read before the first of them is answered;
    // the client's further ones wait unread.
    int pipelinedRequests = 32;
    // Answer bytes a client has not taken before its further requests wait unread.
    qsizetype unsentBytes = 64 * 1024;
    // Connections held at once; fewer when the descriptor limit would not allow them.
    int connectionsHeld = 4096;
};

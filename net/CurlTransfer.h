#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QObject>

#include <curl/curl.h>

#include <chrono>
#include <utility>

class CurlMulti;

// One HTTP GET at a time on a CurlMulti, in the thread that owns both. It reports
// the response, or precisely why there is none: libcurl tells a body cut before
// its end (by its Content-Length or its last chunk), broken chunks and a reset
// connection from a whole response, and a response whose length is not clear
// (two different Content-Lengths, one beside chunks) fails here as well, its
// connection closed, since it would leave the next response on that connection
// unclear too. A redirection with more than one Location field fails as well.
// Redirections are not followed, and no content coding is undone: libcurl sends
// no Accept-Encoding of its own.
class CurlTransfer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray url;
        QByteArrayList headers; // "Name: value", beside libcurl's own
        // Empty for a direct connection, otherwise "scheme://[user:password@]host:port".
        // Never libcurl's own choice from http_proxy and the like: whoever asks decides.
        QByteArray proxy;
        // Zero: the body is taken off the connection and dropped. Otherwise it is
        // kept, and a longer one ends the transfer as failed.
        qsizetype bodyLimit = 0;
        // The most the whole transfer may take; zero: no bound but the caller's.
        std::chrono::milliseconds timeout{0};
    };

    // How the end of the body was known.
    enum class Framing {
        Length,  // by its Content-Length
        Chunked, // by its last chunk
        Close,   // by the connection's close alone, which a cut connection looks the same as
        Frames,  // HTTP/2 or later: each stream ends in a frame of its own
    };
    Q_ENUM(Framing)

    struct Response
    {
        long status = 0;
        Framing framing = Framing::Close;
        // Where a redirection (301, 302, 303, 307, 308) leads, already resolved against
        // the request's address; empty for any other response, or one without target.
        QByteArray location;
        // The final response's header fields, in the order they came.
        QList<std::pair<QByteArray, QByteArray>> fields;
        QByteArray body;

        // One value for each field line of that name, in any case.
        QByteArrayList values(QByteArrayView name) const;
        // 301, 302, 303, 307 or 308.
        bool isRedirection() const;
    };

    explicit CurlTransfer(CurlMulti& multi, QObject* parent = nullptr);
    ~CurlTransfer() override;

    // Replaces a transfer still in progress. Once it has started, finished() follows.
    Result<void> start(const Request& request);
    // Drops the transfer in progress, if any: its finished() never comes.
    void abort();
    // Whether the last transfer ended because no connection could be made.
    bool couldNotConnect() const { return m_couldNotConnect; }
    // Whether a final response's status and header came in the last transfer, though it
    // may have failed after them (its body too long or cut, a header field unclear).
    bool responded() const { return m_responded; }

signals:
    // Always from the event loop, never from inside start().
    void finished(const Result<CurlTransfer::Response>& response);

private:
    friend class CurlMulti;

    static size_t bodyReceived(char* data, size_t size, size_t count, void* transfer);
    static size_t headerReceived(char* data, size_t size, size_t count, void* transfer);
    // From the multi, once libcurl is done with the transfer.
    void complete(CURLcode code);
    Result<Response> response();

    CurlMulti& m_multi;
    CURL* m_easy = nullptr;
    curl_slist* m_headers = nullptr;
    bool m_running = false;
    bool m_couldNotConnect = false;
    bool m_responded = false;
    qsizetype m_bodyLimit = 0;
    std::chrono::milliseconds m_timeout{0};
    QByteArray m_body;
    // Why the transfer was ended here rather than by libcurl.
    QString m_failure;
    char m_error[CURL_ERROR_SIZE] = {};
};

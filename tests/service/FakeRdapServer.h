#pragma once

#include <QAbstractHttpServer>
#include <QByteArrayList>
#include <QElapsedTimer>
#include <QHttpServerResponder>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <memory>

// An RDAP server on 127.0.0.1 that answers every "/rdap/domain/NAME" the way a
// test tells it to, and remembers what it was asked. A registry's canary gets
// an answer of its own, at once unless told otherwise, and is kept apart from the
// other requests.
class FakeRdapServer : public QAbstractHttpServer
{
    Q_OBJECT

public:
    enum class Behaviour {
        Absent,          // not the fake's: the suffix is configured without RDAP
        NotFound,        // 404
        Domain,          // 200, the domain object for the name
        OtherDomain,     // 200, a domain object for another name
        NotRdap,         // 200, an HTML page
        TooManyRequests, // 429 with retryAfter
        ServerError,     // 500
        BadRequest,      // 400
        Unauthorized,    // 401 without a body, as SWITCH answers for some registered names
        Silent,          // never answers
        Drop,            // closes the connection without a word
        Redirect,        // 302 to another server, whose answer is 404
        RedirectHere,    // 302 to another path on the same server, whose answer is 404
        HtmlNotFound,    // 404, a web server's HTML page
        DomainNotFound,  // 404 whose body is the domain object for the name
        RedirectHereToHtml, // 303 to another path on the same server, whose answer is an HTML 404
        // 404s written as they are, framed as the responder never would:
        Chunked,           // in chunks, up to the last one
        // and those that do not arrive whole:
        UntilClose,        // neither length nor chunks: the body ends with the connection
        ResetMidBody,      // the connection is reset inside the body
        ShortBody,         // closed with less body than Content-Length says
        TwoLengths,        // two Content-Length fields that disagree
        LengthAndChunked,  // Content-Length beside Transfer-Encoding: chunked
        BadChunk,          // a chunk size that is no number
        UnfinishedChunks,  // closed before the last chunk
        CompressedBomb,    // gzip, expanding to 64 MiB
        EndlessBody,       // chunks that never end
    };
    Q_ENUM(Behaviour)

    FakeRdapServer();

    QUrl base() const;
    Behaviour behaviour = Behaviour::NotFound;
    Behaviour canaryBehaviour = Behaviour::Domain;
    QByteArray retryAfter = QByteArrayLiteral("3600");
    // Keeps the requests unanswered until release().
    bool hold = false;
    // Answers each request this long after it came, as a slow registry does.
    std::chrono::milliseconds delay{0};
    // A strict registry: a request beyond this many being answered at once, or beyond
    // this many within one second, gets a 429 with retryAfter at once. 0: no limit.
    int strictInFlight = 0;
    int strictPerSecond = 0;
    // False: the canary waits for delay and counts against the strict limits like any
    // other request, as at a real registry.
    bool canaryAtOnce = true;

    QStringList requests() const { return m_requests; }
    QStringList canaryRequests() const { return m_canaryRequests; }
    // For each canary request, how many of the others had come before it.
    QList<qsizetype> canaryPositions() const { return m_canaryPositions; }
    // When each request came, in milliseconds on the fake's own monotonic clock.
    QList<qint64> arrivals() const { return m_arrivals; }
    // The most requests that came within any one second.
    int mostInOneSecond() const;
    // For each request: its Accept, Accept-Encoding and User-Agent.
    QList<QByteArrayList> requestFields() const { return m_requestFields; }
    int inFlight() const { return int(m_held.size()) + m_delayed; }
    int mostInFlight() const { return m_mostInFlight; }
    // The 429s the strict limits caused, by name.
    QStringList refusedRequests() const { return m_refused; }
    void release();

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Held
    {
        QString name;
        std::shared_ptr<QHttpServerResponder> responder;
        // Gone when the client gave up meanwhile: nobody is left to answer.
        QPointer<QTcpSocket> socket;
    };
    // A 429 for a request beyond the strict limits; true when it was one.
    bool refusesNow(const QString& name, QHttpServerResponder& responder, QTcpSocket* socket);
    // After the delay, unless the strict limits refuse it.
    void answerInTime(Behaviour how, const QString& name, const std::shared_ptr<QHttpServerResponder>& responder,
                      QTcpSocket* socket);
    void answer(Behaviour how, const QString& name, QHttpServerResponder& responder,
                QTcpSocket* socket);
    // Misbehaviours beyond what the responder would send.
    static void answerRaw(Behaviour behaviour, QTcpSocket* socket);

    quint16 m_port = 0;
    quint16 m_otherPort = 0;
    QStringList m_requests;
    QStringList m_canaryRequests;
    QList<qsizetype> m_canaryPositions;
    QList<qint64> m_canaryArrivals;
    QElapsedTimer m_clock;
    QList<qint64> m_arrivals;
    QList<QByteArrayList> m_requestFields;
    QList<Held> m_held;
    QList<std::shared_ptr<QHttpServerResponder>> m_unanswered;
    int m_mostInFlight = 0;
    int m_delayed = 0;
    QStringList m_refused;
};

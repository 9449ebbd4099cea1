#pragma once

#include "contract/Answer.h"
#include "contract/RegistrationDetails.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QStringList>
#include <QTcpSocket>

#include <chrono>

// avelin-server as a client meets it, on 127.0.0.1: its check address redirects to the
// result pages, which it serves, and, unless told it has none, its JSON API answers with answer objects
// (for the entries in `answers`, free for every other), each the way a test tells it
// to. It remembers what it was asked, every request as its path and query.
class FakeCheckService : public QAbstractHttpServer
{
    Q_OBJECT

public:
    enum class Behaviour {
        Honest,
        // Broken, both addresses:
        HtmlNotFound, // 404, a web server's HTML page
        Reset,        // the connection reset before a word
        // For the API alone; its check address stays honest:
        LongPage,     // 404, an HTML page longer than any answer object
        OtherName,    // 200, an object that says free, for another name
        OtherAce,     // 200, free for the entry, but for another ace
        TwoObjects,   // 200, the entry's object twice in one body
        WrongTypes,   // 200, the entry's object with "ms" as text
        NotJsonType,  // 200, the entry's object as text/html
        FreeWith400,  // 400, an object that says free
        WithoutName,  // 200, the entry's object without "name"
    };
    Q_ENUM(Behaviour)

    FakeCheckService();

    quint16 port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    // False: what a service before the API answers there, a 404 with an HTML page.
    bool hasApi = true;
    Behaviour behaviour = Behaviour::Honest;
    // The entries behaviour is for; every entry when empty. The others get honest answers.
    QStringList misbehavesFor;
    QHash<QString, Answer> answers;
    // Of each registered name; the reason of each Unknown one.
    RegistrationDetails details;
    QString reason = QStringLiteral("rdap.example: HTTP 500");
    // What an UnsupportedSuffix answer says is on offer.
    QString refusal = QStringLiteral("Ungültiger Domainsuffix (nur DE/EU)");
    // Answers each request this long after it came, as a slow service does.
    std::chrono::milliseconds delay{0};
    // A strict service: a request beyond this many being answered at once gets a 429
    // with retryAfter at once. 0: no limit.
    int strictInFlight = 0;
    QByteArray retryAfter = QByteArrayLiteral("1");

    QStringList requests() const { return m_requests; }
    // Of the requests, those the strict limit refused.
    QStringList refused() const { return m_refused; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

private:
    void answer(const QString& target, QTcpSocket* socket);
    QByteArray apiReply(const QString& entry, Behaviour how) const;
    QByteArray checkReply(const QString& entry) const;
    QString reasonFor(Answer answer) const;

    quint16 m_port = 0;
    int m_inFlight = 0;
    QStringList m_requests;
    QStringList m_refused;
};

#pragma once

#include "service/Lookup.h"

#include <QDateTime>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Asks a registry's RDAP server (RFC 7480-7484) about one domain.
class RdapLookup : public Lookup
{
    Q_OBJECT

public:
    RdapLookup(QNetworkAccessManager& network, const QUrl& base, QString name,
               DeadlineQueue& deadlines, std::chrono::milliseconds timeout, QObject* parent = nullptr);

    // A 404 from the registry's own server is the only evidence of a free name;
    // a 200 is a registered one only when it is the domain object for this name.
    static Answer judge(int status, const QByteArray& body, const QString& name);
    // Whether the reply came whole: no network error, framing that adds up, no
    // compression we did not ask for. Qt reads past some broken framing without
    // a word, and what it then hands over can be any part of the reply.
    static bool arrivedWhole(const QNetworkReply& reply, qint64 bodySize);
    // Retry-After as delay-seconds or as an HTTP date (RFC 9110).
    static std::optional<std::chrono::seconds> retryAfter(const QByteArray& value,
                                                           const QDateTime& now);

private:
    void send() override;
    void stop() override;
    void replyFinished();

    QNetworkAccessManager& m_network;
    QUrl m_url;
    QPointer<QNetworkReply> m_reply;
};

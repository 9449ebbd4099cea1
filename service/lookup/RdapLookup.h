#pragma once

#include "net/CurlTransfer.h"
#include "service/lookup/Lookup.h"

#include <QUrl>

class CurlMulti;

// Asks a registry's RDAP server (RFC 7480-7484) about one domain.
class RdapLookup : public Lookup
{
    Q_OBJECT

public:
    RdapLookup(CurlMulti& curl, const QUrl& base, QString name,
               DeadlineQueue& deadlines, std::chrono::milliseconds timeout, QObject* parent = nullptr);

    // A 404 from the registry's own server is the only evidence of a free name, and
    // only when it reads as RDAP's own: an empty body or an error object (RFC 9083
    // section 6), as JSON or without a type. A web server's HTML page, or a body
    // that describes an object, is no evidence. A 200 is a registered name only
    // when it is the domain object for this name.
    static Answer judge(const CurlTransfer::Response& response, const QString& name);
    // Whether a reply that libcurl read without error came whole: its end was
    // told by its length, its last chunk or an HTTP/2 frame, never by the
    // connection's close alone, and it came without any compression. A cut body,
    // broken chunks, a reset or a length that is not clear never get this far.
    static bool arrivedWhole(const CurlTransfer::Response& response);

private:
    void send() override;
    void stop() override;
    void ask(const QUrl& url);
    void replied(const Result<CurlTransfer::Response>& response);
    // Why a response that came is no answer.
    QString failureOf(const CurlTransfer::Response& response, bool whole) const;

    QUrl m_url;
    CurlTransfer m_transfer;
    int m_redirects = 0;
};

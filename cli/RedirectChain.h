#pragma once

#include "cli/ServerReply.h"
#include "contract/CheckAddress.h"
#include "net/CurlTransfer.h"
#include "platform/network/PageCache.h"

#include <QUrl>

#include <optional>

// One check through the window's contract, read as the window reads it: the check
// address's redirects are followed while CheckAddress::mayFollow allows (on its server,
// never to the check of another entry), one Location each and no more than the
// window follows; the answer is the service's own result page the chain ends on, with
// the source and, for "cannot tell" and an unsupported suffix, the reason that the
// redirect to it named. A page kept fresh from before ends the chain without asking,
// as it does the window's. Anything else cannot tell.
class RedirectChain
{
public:
    RedirectChain(const CheckAddress& service, const QString& entry);

    // Where to ask now: the check address, then where each redirect led.
    const QUrl& next() const { return m_next; }
    // The reply to next(), asked at requested: nullopt when the chain goes on at the
    // new next(), else the answer or why there is none. Pages that may be kept go
    // into pages.
    std::optional<ServerReply> read(const CurlTransfer::Response& response, PageCache::Clock::time_point requested,
                                    PageCache& pages);

private:
    ServerReply endAt(const QUrl& page) const;

    CheckAddress m_service;
    QUrl m_asked;
    QUrl m_next;
    int m_redirects = 0;
    // The last redirect's, as the service wrote it.
    QByteArray m_location;
    QByteArray m_source;
    QByteArray m_reason;
};

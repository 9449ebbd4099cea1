#pragma once

#include "service/http/HttpRequest.h"
#include "service/http/HttpResponse.h"

#include <QByteArray>

#include <deque>
#include <optional>

// What one connection owes its client: an answer for each request read, sent in the
// order the requests came (RFC 9112 9.3.2) however long each takes and whichever comes
// first. Each is known by its sequence number, the count of the connection's requests
// before it.
class ReplyQueue
{
public:
    struct Ready
    {
        QByteArray bytes;
        // The connection ends with it.
        bool closes = false;
    };

    // A place for the answer to request; its sequence number.
    quint64 expect(const HttpRequest& request);
    // An answer already made, for bytes that were no request: the connection ends with it.
    void refuse(QByteArray bytes);
    // The answer for sequence, as its request wants it; nothing when none is owed there
    // (answered already, or no longer owed). True when it was.
    bool answer(quint64 sequence, const HttpResponse& response);
    // The first answer owed, once it is there.
    std::optional<Ready> takeReady();
    // The connection ends with the answer owed last; unless that is made already, the
    // answer says so.
    void closeAfterLast();
    void clear() { m_replies.clear(); }

    bool isEmpty() const { return m_replies.empty(); }
    qsizetype size() const { return qsizetype(m_replies.size()); }
    // How many answers takeReady has given.
    quint64 taken() const { return m_taken; }

private:
    struct Reply
    {
        bool isReady = false;
        bool closes = false;
        bool isHttp10 = false;
        bool withBody = true;
        QByteArray bytes;
    };

    std::deque<Reply> m_replies;
    // The sequence number of the request whose reply is first in m_replies.
    quint64 m_taken = 0;
};

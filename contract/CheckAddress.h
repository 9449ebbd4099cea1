#pragma once

#include "contract/Answer.h"
#include "core/Result.h"

#include <QString>

#include <optional>

class QUrl;

// The check service's address: "http://", the server address, the CGI path and the
// entry as the value of the query key "domain".
class CheckAddress
{
public:
    // serverAddress is a host name or address, optionally with ":port"; anything else
    // (a path, user info, a scheme) is refused, in German, so that a setting cannot
    // redirect the checks. A host without a port gets defaultPort, unless the setting
    // is written as a web address ("http://host"), which means the scheme's.
    static Result<CheckAddress> fromServerAddress(const QString& serverAddress,
                                                  std::optional<quint16> defaultPort = std::nullopt);

    QString serverAddress() const { return m_serverAddress; }
    QString baseAddress() const;
    // The entry is percent-encoded as a query value (RFC 3986), so "&", "#", "%",
    // blanks or non-ASCII letters in it cannot change the request; the CGI decodes
    // it back to the very same entry.
    QString forEntry(const QString& entry) const;
    // The answer when address is exactly one of the service's result pages on this
    // server: its origin, its path, no query, fragment or user. A server that is not
    // ours may send a client anywhere, and an address that merely holds a page's name
    // ("carefree.htm", "registered.htm?free.htm") says nothing about the entry.
    std::optional<Answer> answerAt(const QUrl& address) const;

    // As many redirections as browsers follow; a longer chain, a loop, is no answer.
    static constexpr int longestRedirectChain = 20;
    // Whether a check sent to `asked` may follow its server's redirection to `next`: on
    // the origin asked, and never to the check of another entry (the check path with
    // another query), whose answer would be that entry's and not the one asked about.
    static bool mayFollow(const QUrl& asked, const QUrl& next);

private:
    explicit CheckAddress(QString serverAddress) : m_serverAddress(std::move(serverAddress)) {}

    QString m_serverAddress;
};

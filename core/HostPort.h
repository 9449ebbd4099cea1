#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// "HOST:PORT" as given on the command line; an IPv6 address goes in brackets.
struct HostPort
{
    QString host;
    quint16 port = 0;

    bool isNull() const { return host.isEmpty(); }
    QString text() const;
    bool operator==(const HostPort&) const = default;

    // The port may be left out when there is a usual one for the purpose. "localhost"
    // comes back as 127.0.0.1.
    static std::optional<HostPort> parse(QStringView text, std::optional<quint16> defaultPort);
    // The text as the authority of a URL when it is a host, optionally with ":port", and
    // nothing else: no user, path, query or fragment. QUrl already knows host names,
    // IPv6 brackets and port ranges.
    static std::optional<QUrl> authority(QStringView text);
    // Where an http or https URL is served, its scheme's port unless it names one.
    static HostPort ofUrl(const QUrl& url);
    // Whether two http or https URLs are served by one origin: the same scheme, host
    // and port (RFC 6454), a port left out being the scheme's.
    static bool sameOrigin(const QUrl& one, const QUrl& other);
};

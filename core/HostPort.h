#pragma once

#include <QString>
#include <QUrl>

// "HOST:PORT", an IPv6 address in brackets; AddressRule reads it from an option.
struct HostPort
{
    QString host;
    quint16 port = 0;

    bool isNull() const { return host.isEmpty(); }
    QString text() const;
    bool operator==(const HostPort&) const = default;

    // Where an http or https URL is served, its scheme's port unless it names one.
    static HostPort ofUrl(const QUrl& url);
    // Whether two http or https URLs are served by one origin: the same scheme, host
    // and port (RFC 6454), a port left out being the scheme's.
    static bool sameOrigin(const QUrl& one, const QUrl& other);
};

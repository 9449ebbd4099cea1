#pragma once

#include <QLatin1StringView>
#include <QtGlobal>

// How the window asks the service about an entry: a GET of this path with the entry
// as the value of this query key. The answer is the address the service redirects to.
namespace CheckRequest {

inline constexpr QLatin1StringView path{"/cgi-bin/avelin/avelin.cgi"};
inline constexpr QLatin1StringView queryKey{"domain"};
// Where avelin-server listens unless told otherwise, and where avelin-check asks a host
// given without a port.
inline constexpr quint16 servicePort = 8080;

} // namespace CheckRequest

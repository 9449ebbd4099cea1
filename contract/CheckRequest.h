#pragma once

#include <QLatin1StringView>

// How the window asks the service about an entry: a GET of this path with the entry
// as the value of this query key. The answer is the address the service redirects to.
namespace CheckRequest {

inline constexpr QLatin1StringView path{"/cgi-bin/avelin/avelin.cgi"};
inline constexpr QLatin1StringView queryKey{"domain"};

} // namespace CheckRequest

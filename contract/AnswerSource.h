#pragma once

#include <QByteArrayView>
#include <QLatin1StringView>

// Which source gave the service's answer about a name. The window reads nothing but
// the result page; avelin-check, asking a shared service, reports the source too.
enum class AnswerSource {
    None,  // no server could be asked, or the entry is no name to ask about
    Rdap,
    Whois,
    Cache, // what RDAP or WHOIS said a while ago
    File,  // the offline registry
    Dns,   // the name's delegation: only a registered name has one
};

namespace AnswerSources {

// The redirect to the result page carries the source in this header.
inline constexpr QLatin1StringView header{"X-Avelin-Source"};

// The word for a source in that header and in avelin-check's output: "none",
// "rdap", "whois", "cache", "file", "dns".
QLatin1StringView token(AnswerSource source);
// None for anything that is not one of the words.
AnswerSource fromToken(QByteArrayView token);

} // namespace AnswerSources

#pragma once

#include <QLatin1StringView>

// What the service tells the window about one entry.
enum class Answer {
    Syntax,            // not a domain name
    UnsupportedSuffix, // a name, but under a suffix the service does not check
    Free,
    Registered,
    Unknown,           // the registries could not be asked or gave no clear reply
};

namespace AnswerTokens {

// The word for an answer where programs read it, the same version after version: in
// avelin-check's csv and json and in /metrics' "result" label. "invalid", "unsupported",
// "free", "registered", "unknown".
QLatin1StringView token(Answer answer);

} // namespace AnswerTokens

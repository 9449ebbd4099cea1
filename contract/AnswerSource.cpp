/*
 * Turns a source into its word and back through one table indexed by the enum's value.
 */
#include "contract/AnswerSource.h"

#include <array>

namespace {

// In the order of AnswerSource.
constexpr std::array<QLatin1StringView, 6> tokens{
    QLatin1StringView("none"), QLatin1StringView("rdap"), QLatin1StringView("whois"),
    QLatin1StringView("cache"), QLatin1StringView("file"), QLatin1StringView("dns")};

} // namespace

namespace AnswerSources {

QLatin1StringView token(AnswerSource source)
{
    // Unchecked index: the value must be one of the six enumerators.
    return tokens[static_cast<std::size_t>(source)];
}

AnswerSource fromToken(QByteArrayView token)
{
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (QByteArrayView(tokens[i].data(), tokens[i].size()) == token)
            return static_cast<AnswerSource>(i);
    }
    // An empty or differently cased word ends here too.
    return AnswerSource::None;
}

} // namespace AnswerSources

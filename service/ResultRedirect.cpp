#include "service/ResultRedirect.h"
#include "contract/AnswerReason.h"
#include "contract/ResultPage.h"

#include <array>

namespace {

// The Location is one of our fixed paths and never echoes the entry, so no
// entry can smuggle a second result marker into the address the window reads.
// The window reads no header; avelin-check shows the source and the reason.
HttpResponse made(Answer answer, AnswerSource source, const QString& reason)
{
    const QLatin1StringView token = AnswerSources::token(source);
    HttpResponse response{302,
                          {{QByteArrayLiteral("Location"), ResultPage::of(answer).path()},
                           {QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store")},
                           {QByteArray(AnswerSources::header.data(), AnswerSources::header.size()),
                            QByteArray(token.data(), token.size())}},
                          {}};
    if (!reason.isEmpty())
        response.headers.append({QByteArray(AnswerReasons::header.data(), AnswerReasons::header.size()),
                                 AnswerReasons::toHeader(reason)});
    return response;
}

} // namespace

// A redirect without a reason is the same every time: made once for each answer and
// source, it costs a check nothing but a copy.
HttpResponse ResultRedirect::to(Answer answer, AnswerSource source, const QString& reason)
{
    constexpr std::size_t answers = std::size_t(Answer::Unknown) + 1;
    constexpr std::size_t sources = std::size_t(AnswerSource::Dns) + 1;
    static const std::array<std::array<HttpResponse, sources>, answers> plain = [] {
        std::array<std::array<HttpResponse, sources>, answers> table;
        for (std::size_t a = 0; a < answers; ++a) {
            for (std::size_t s = 0; s < sources; ++s)
                table[a][s] = made(Answer(a), AnswerSource(s), QString());
        }
        return table;
    }();
    if (!reason.isEmpty() || std::size_t(answer) >= answers || std::size_t(source) >= sources)
        return made(answer, source, reason);
    return plain[std::size_t(answer)][std::size_t(source)];
}

/*
 * Turns a single HTTP reply into a ServerReply by checking status, then redirect target, then the
 * source and reason fields, returning a failure at the first of the two checks that does not hold.
 */
#include "cli/RedirectReply.h"

#include "contract/AnswerReason.h"
#include "contract/CheckAddress.h"

#include <QUrl>

namespace {

// Other redirect statuses, such as 301 or 307, fail the check as well.
constexpr int found = 302;

} // namespace

namespace RedirectReply {

ServerReply read(const CurlTransfer::Response& response, const QUrl& asked, const CheckAddress& service)
{
    if (response.status != found)
        return ServerReply::failed(QStringLiteral("Antwort %1 statt einer Weiterleitung").arg(response.status));
    // As the service wrote it, not as libcurl resolved it: every part of it counts.
    const QByteArray location = response.values("Location").value(0);
    // A relative Location takes its scheme and host from asked; a missing one is empty and
    // resolves to asked itself.
    const std::optional<Answer> answer
        = service.answerAt(asked.resolved(QUrl::fromEncoded(location, QUrl::StrictMode)));
    if (!answer)
        return ServerReply::failed(QStringLiteral("Er leitet auf „%1“ weiter statt auf eine seiner Ergebnisseiten "
                                                  "/avelin/SEITE.htm.")
                                       .arg(QString::fromLatin1(location)));
    const QByteArray source = response.values(AnswerSources::header.latin1()).value(0);
    const QByteArray reason = response.values(AnswerReasons::header.latin1()).value(0);
    // A reason sent with other answers is dropped; details stay empty, since they are not read
    // from a redirect.
    return {ServerReply::Kind::Answered, *answer, AnswerSources::fromToken(source),
            *answer == Answer::Unknown || *answer == Answer::UnsupportedSuffix ? AnswerReasons::fromHeader(reason)
                                                                               : QString(),
            {}};
}

} // namespace RedirectReply

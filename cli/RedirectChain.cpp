/*
 * Follows a check's redirects one reply at a time, without sending requests itself: read() takes a
 * response and returns either the final ServerReply or nothing, in which case m_next holds the
 * address to request next. Each redirect overwrites the kept Location, source and reason, so
 * endAt() builds its reply from the last one.
 */
#include "cli/RedirectChain.h"

#include "contract/AnswerReason.h"
#include "core/HostPort.h"

RedirectChain::RedirectChain(const CheckAddress& service, const QString& entry)
    : m_service(service), m_asked(QUrl(service.forEntry(entry))), m_next(m_asked)
{
}

std::optional<ServerReply> RedirectChain::read(const CurlTransfer::Response& response,
                                               PageCache::Clock::time_point requested, PageCache& pages)
{
    // No redirect followed yet: this is the reply to the check address itself, where even a 200 is
    // a failure.
    const bool atCheck = m_redirects == 0;
    if (!response.isRedirection()) {
        if (atCheck)
            return ServerReply::failed(QStringLiteral("Antwort %1 statt einer Weiterleitung").arg(response.status));
        if (response.status < 200 || response.status >= 300)
            return ServerReply::failed(QStringLiteral("„%1“ antwortet mit %2 statt einer Seite")
                                           .arg(AnswerReasons::excerpt(m_next.toString(QUrl::FullyEncoded)))
                                           .arg(response.status));
        // Other 2xx replies end the chain too, but are not stored.
        if (response.status == 200)
            pages.store(m_next.toString(QUrl::FullyEncoded), response.values("Cache-Control"),
                        response.values("Age").value(0), requested);
        return endAt(m_next);
    }
    // As the service wrote it, not as libcurl resolved it: every part of it counts.
    m_location = response.values("Location").value(0);
    m_source = response.values(AnswerSources::header.latin1()).value(0);
    m_reason = response.values(AnswerReasons::header.latin1()).value(0);
    const QString shown = AnswerReasons::excerpt(QString::fromLatin1(m_location));
    if (m_location.isEmpty())
        return ServerReply::failed(QStringLiteral("Antwort %1 ohne Ziel (Location)").arg(response.status));
    // A relative Location is resolved against the address just requested, while the two tests
    // below compare with the first one asked, so that a chain cannot drift away step by step.
    const QUrl target = m_next.resolved(QUrl::fromEncoded(m_location, QUrl::StrictMode));
    if (!HostPort::sameOrigin(m_asked, target))
        return ServerReply::failed(QStringLiteral("Er leitet auf „%1“ weiter, weg von seinem Server.").arg(shown));
    if (!CheckAddress::mayFollow(m_asked, target))
        return ServerReply::failed(
            QStringLiteral("Er leitet auf „%1“ weiter, zur Prüfung eines anderen Namens.").arg(shown));
    // Tested before counting: with a limit of 3, say, the third redirect is still followed and a
    // fourth fails.
    if (m_redirects == CheckAddress::longestRedirectChain)
        return ServerReply::failed(QStringLiteral("Nach %1 Weiterleitungen keine Ergebnisseite, zuletzt „%2“.")
                                       .arg(m_redirects)
                                       .arg(shown));
    ++m_redirects;
    m_next = target;
    // A page still fresh in the cache need not be requested again, as its address is enough for
    // endAt().
    if (pages.isFresh(m_next.toString(QUrl::FullyEncoded)))
        return endAt(m_next);
    return std::nullopt;
}

ServerReply RedirectChain::endAt(const QUrl& page) const
{
    const std::optional<Answer> answer = m_service.answerAt(page);
    if (!answer)
        return ServerReply::failed(QStringLiteral("Er leitet auf „%1“ weiter statt auf eine seiner Ergebnisseiten "
                                                  "/avelin/SEITE.htm.")
                                       .arg(AnswerReasons::excerpt(QString::fromLatin1(m_location))));
    // With other answers a reason header is dropped.
    const bool withReason = *answer == Answer::Unknown || *answer == Answer::UnsupportedSuffix;
    return {ServerReply::Kind::Answered, *answer, AnswerSources::fromToken(m_source),
            withReason ? AnswerReasons::fromHeader(m_reason) : QString(), {}};
}

/*
 * Builds the request URL for one entry and judges the service's reply in two stages. Until the
 * body has been read as an answer object, a mismatch gives noApi; after that, a contradiction with
 * the entry, the status or the record's own members gives failed. The order of the tests therefore
 * decides which kind the caller sees.
 */
#include "cli/ApiReply.h"

#include "contract/AnswerJson.h"
#include "contract/AnswerReason.h"
#include "contract/ApiRequest.h"
#include "contract/CheckAddress.h"

#include <QUrl>

namespace {

using AnswerReasons::excerpt;

constexpr int ok = 200;
constexpr int badRequest = 400;

bool isJson(const QByteArrayList& types)
{
    // A missing or repeated Content-Type is refused, so first() below has an element to return.
    if (types.size() != 1)
        return false;
    // The media type, whatever parameters follow it.
    const QByteArray type = types.first().split(';').first().trimmed();
    // "Application/JSON; charset=utf-8" passes: the parameter is cut off and case is ignored.
    return type.compare("application/json", Qt::CaseInsensitive) == 0;
}

QString shown(const QString& ace)
{
    return ace.isEmpty() ? QStringLiteral("keinen") : QStringLiteral("„%1“").arg(excerpt(ace));
}

} // namespace

namespace ApiReply {

QByteArray address(const CheckAddress& service, const QString& entry)
{
    // An entry "a/b?c" becomes "a%2Fb%3Fc", so it stays within the last path segment.
    return "http://" + service.serverAddress().toLatin1() + ApiRequest::domainsPath.latin1()
        + QUrl::toPercentEncoding(entry);
}

ServerReply read(const CurlTransfer::Response& response, const QString& entry, const QString& ace)
{
    const QByteArrayList types = response.values("Content-Type");
    // 400 has to pass here, because a Syntax answer arrives with it; a 404 ends here whatever its
    // body holds.
    if ((response.status != ok && response.status != badRequest) || !isJson(types))
        return ServerReply::noApi(QStringLiteral("Antwort %1 (%2) statt eines Ergebnisses als application/json")
                         .arg(response.status)
                         .arg(types.isEmpty() ? QStringLiteral("ohne Typ")
                                              : excerpt(QString::fromLatin1(types.join(", ")))));
    const std::optional<AnswerRecord> record = AnswerJson::read(response.body);
    if (!record)
        return ServerReply::noApi(QStringLiteral("Die Antwort ist kein Ergebnisobjekt der JSON-Schnittstelle"));
    // From here on the service speaks the API: what does not fit the entry says nothing of it.
    const QLatin1StringView word = AnswerJson::word(record->answer);
    // The comparison is exact, case included, so the service must echo the entry just as it was
    // sent.
    if (record->name != entry)
        return ServerReply::failed(
            QStringLiteral("Die Antwort gilt „%1“ statt „%2“").arg(excerpt(record->name), entry));
    // Syntax and UnsupportedSuffix must come without an ace; with any other answer it must equal
    // the caller's.
    const bool isName = record->answer != Answer::Syntax && record->answer != Answer::UnsupportedSuffix;
    if (record->ace != (isName ? ace : QString()))
        return ServerReply::failed(QStringLiteral("Die Antwort „%1“ nennt %2 als Namen statt %3")
                                       .arg(word, shown(record->ace), shown(isName ? ace : QString())));
    // This works both ways: a 400 with Registered fails, and so does a 200 with Syntax.
    if ((response.status == badRequest) != (record->answer == Answer::Syntax))
        return ServerReply::failed(
            QStringLiteral("Die Antwort „%1“ kommt mit Status %2").arg(word).arg(response.status));
    if (!record->reason.isEmpty() && (record->answer == Answer::Free || record->answer == Answer::Registered))
        return ServerReply::failed(
            QStringLiteral("Die Antwort „%1“ nennt einen Grund: %2").arg(word, excerpt(record->reason)));
    if (!record->details.isEmpty() && record->answer != Answer::Registered)
        return ServerReply::failed(
            QStringLiteral("Die Antwort „%1“ nennt Angaben zu einer Registrierung").arg(word));
    // One line, as every reason avelin-check prints, whoever wrote it.
    return {ServerReply::Kind::Answered, record->answer, record->source, AnswerReasons::oneLine(record->reason),
            record->details};
}

} // namespace ApiReply

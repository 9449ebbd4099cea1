/*
 * Answers the JSON API: serve chooses by path and method, then hands respond on to the part that
 * will answer. A single name goes through the EntryCheck, holding one of the client's places while
 * a registry may be asked. A batch becomes a ListRun that collects the records of its names, and a
 * list's text is only expanded into names and answered at once. Checks can end long after serve
 * has returned, so their callbacks own respond and what else they need.
 */
#include "service/web/DomainApi.h"
#include "contract/AnswerJson.h"
#include "contract/AnswerReason.h"
#include "contract/ApiRequest.h"
#include "contract/Wildcard.h"
#include "service/web/ListRun.h"
#include "service/web/NameList.h"
#include "service/web/PageHeaders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

// Longer than any name could be, even with every character percent-encoded.
constexpr qsizetype longestEncodedName = 1000;

// The shared form of the API's responses, errors included. no-store keeps browsers and proxies
// from repeating an answer that may have changed since.
HttpResponse json(int status, QByteArray body)
{
    HttpResponse response{status, PageHeaders::forType(QByteArrayLiteral("application/json")), std::move(body)};
    response.headers.append({QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store")});
    return response;
}

HttpResponse error(int status, const QString& message)
{
    return json(status, QJsonDocument(QJsonObject{{QStringLiteral("error"), message}}).toJson(QJsonDocument::Compact));
}

// HTTP requires a 405 to name the allowed methods in Allow; the same text serves for the header
// and the message.
HttpResponse onlyMethods(const QByteArray& allowed)
{
    HttpResponse response = error(405, QStringLiteral("Diese Adresse nimmt nur %1 an.").arg(QString::fromLatin1(allowed)));
    response.headers.append({QByteArrayLiteral("Allow"), allowed});
    return response;
}

// A record's answer as the API gives it; the source header is for the access log.
HttpResponse answerFor(const AnswerRecord& record)
{
    const QLatin1StringView source = AnswerSources::token(record.source);
    HttpResponse response = json(record.answer == Answer::Syntax ? 400 : 200,
                                 AnswerJson::apiObject(record, QDateTime::currentDateTimeUtc()));
    // Built with explicit sizes because a string view need not end in a null byte.
    response.headers.append({QByteArray(AnswerSources::header.data(), AnswerSources::header.size()),
                             QByteArray(source.data(), source.size())});
    return response;
}

} // namespace

DomainApi::DomainApi(EntryCheck& check, ClientShare& share) : m_check(check), m_share(share) {}

bool DomainApi::serve(const HttpRequest& request, const QUrl& url, HttpConnection::Respond& respond)
{
    // Kept encoded so that a "%2F" inside a name is not taken for a path separator: "a%2Fb" stays
    // one segment here and becomes "a/b" only when domain decodes it.
    const QString path = url.path(QUrl::FullyEncoded);
    const bool isGet = request.method == "GET" || request.method == "HEAD";
    // respond is moved from or called only inside a branch that returns true; a caller that gets
    // false can still use it for another handler.
    if (path.startsWith(ApiRequest::domainsPath)) {
        if (!isGet)
            respond(onlyMethods(QByteArrayLiteral("GET, HEAD")));
        else
            domain(path.sliced(ApiRequest::domainsPath.size()), request.peer, std::move(respond));
        return true;
    }
    if (path == ApiRequest::batchPath) {
        if (request.method == "POST")
            batch(request, std::move(respond));
        else
            respond(onlyMethods(QByteArrayLiteral("POST")));
        return true;
    }
    if (path == ApiRequest::listsPath) {
        respond(request.method == "POST" ? lists(request) : onlyMethods(QByteArrayLiteral("POST")));
        return true;
    }
    return false;
}

void DomainApi::domain(const QString& encodedName, const QHostAddress& client, HttpConnection::Respond respond)
{
    // A name is one path segment: anything more, or nothing, is no name to answer for.
    if (encodedName.isEmpty() || encodedName.size() > longestEncodedName || encodedName.contains(u'/')) {
        // Only the first 100 encoded characters are echoed, so an overlong request does not come
        // back in full. A segment of 1000 characters still passes the test above, one of 1001 ends
        // here with status 400.
        const QString shown = AnswerReasons::oneLine(QUrl::fromPercentEncoding(encodedName.left(100).toLatin1()));
        respond(answerFor({shown, QString(), Answer::Syntax, AnswerSource::None, {}, QString(), {}}));
        return;
    }
    const QString entry = QUrl::fromPercentEncoding(encodedName.toLatin1());
    // A wildcard stands for several names, each with an answer of its own.
    if (Wildcard::isExpandable(entry)) {
        // Syntax makes this a 400 too. Like the case above, it returns before EntryCheck::ask and
        // so is not counted among the checks.
        respond(answerFor({entry, QString(), Answer::Syntax, AnswerSource::None, {},
                           QStringLiteral("name.* steht für den Namen %1; jeder wird für sich gefragt")
                               .arg(NameList::underSuffixes(m_check.wildcardSuffixes())),
                           {}}));
        return;
    }
    const DomainName name = m_check.nameOf(entry);
    // Answered at once, without a registry: no place needed.
    if (name.rejection()) {
        // Sent through ask although the outcome is known, because ask also counts the check. It
        // calls back before it returns.
        m_check.ask(entry, name, client, [respond = std::move(respond)](const AnswerRecord& record) {
            respond(answerFor(record));
        });
        return;
    }
    // Taken only now, so malformed, wildcard and rejected names are answered even when the client
    // has no place left.
    ClientShare::Place place = m_share.take(client);
    if (!place) {
        HttpResponse busy = error(429, QStringLiteral("Von dieser Adresse sind schon %1 Prüfungen offen; bitte nach "
                                                      "Retry-After Sekunden weiter fragen.")
                                           .arg(m_share.perClient()));
        busy.headers.append({QByteArrayLiteral("Retry-After"), QByteArrayLiteral("1")});
        respond(busy);
        return;
    }
    // The callback owns the place, which goes back when the last copy of the callback is
    // destroyed. Held only by this function, it would be free again on return, while the registry
    // is still being asked, and the limit would not hold.
    m_check.ask(entry, name, client, [place = std::move(place), respond = std::move(respond)](const AnswerRecord& record) {
        respond(answerFor(record));
    });
}

void DomainApi::batch(const HttpRequest& request, HttpConnection::Respond respond)
{
    if (request.crossSite) {
        respond(error(403, QString::fromUtf8(HttpResponse::plain(403).body)));
        return;
    }
    // Each entry as it is, with no list grammar of its own: what /api/v1/lists gave, say.
    const QJsonValue given = QJsonDocument::fromJson(request.body).object().value(QLatin1StringView("names"));
    const QJsonArray array = given.toArray();
    // toArray turns a missing or wrong "names" into an empty array, so isArray has to tell that
    // from a real "[]", which passes. One entry that is no string, as in ["a.de",5], refuses the
    // whole batch.
    if (!given.isArray() || std::any_of(array.cbegin(), array.cend(), [](const QJsonValue& v) { return !v.isString(); })) {
        respond(error(400, QStringLiteral("Erwartet wird {\"names\":[\"NAME\",…]}.")));
        return;
    }
    if (array.size() > NameList::longest) {
        respond(error(413, QStringLiteral("Auf einmal werden höchstens %1 Namen geprüft, nicht %2.")
                               .arg(NameList::longest)
                               .arg(array.size())));
        return;
    }
    QStringList names;
    for (const QJsonValue& name : array)
        names.append(name.toString());
    // The run takes up to perList places: with 8 places per client that is 4, with 20 it is 6, and
    // with 1 still 1.
    auto* run = new ListRun(m_check, m_share, request.peer, names, m_share.perList(),
                            [respond = std::move(respond)](const QList<AnswerRecord>& answers) {
                                // One time for the whole batch, so its objects agree on when they
                                // were checked.
                                const QDateTime checked = QDateTime::currentDateTimeUtc();
                                QByteArray body = "[";
                                for (const AnswerRecord& record : answers) {
                                    // The body starts as "[", one byte long, so the first object
                                    // gets no comma and each later one does. The status is 200
                                    // even if some names were rejected; their objects say so.
                                    if (body.size() > 1)
                                        body += ',';
                                    body += AnswerJson::apiObject(record, checked);
                                }
                                respond(json(200, body + ']'));
                            },
                            &m_runs);
    run->start();
}

// Asks no registry and takes no place, so it can return its response directly. The object it gives
// has the form that batch expects, so a program can send it on as it is.
HttpResponse DomainApi::lists(const HttpRequest& request) const
{
    if (request.crossSite)
        return error(403, QString::fromUtf8(HttpResponse::plain(403).body));
    const Result<QStringList> names = NameList::read(QString::fromUtf8(request.body), m_check.wildcardSuffixes());
    if (!names)
        return error(413, names.reason());
    return json(200, QJsonDocument(QJsonObject{{QStringLiteral("names"), QJsonArray::fromStringList(*names)}})
                         .toJson(QJsonDocument::Compact));
}

/*
 * Writes whole HTTP answers straight to the socket. handleRequest() notes each request, refuses it
 * at the strict limit or counts it as in flight, and hands it to answer() once the delay is over.
 * There a result page goes first, then the misbehaviour both addresses share, then the API object
 * or the redirect. The behaviour and answers are read when the answer is made, so a change during
 * the delay still takes effect.
 */
#include "tests/service/FakeCheckService.h"
#include "contract/AnswerJson.h"
#include "contract/AnswerReason.h"
#include "contract/ApiRequest.h"
#include "contract/CheckRequest.h"
#include "contract/ResultPage.h"
#include "service/registry/DomainName.h"
#include "tests/net/ConnectionReset.h"

#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

using namespace std::chrono_literals;

namespace {

using Behaviour = FakeCheckService::Behaviour;

// The fields go in between two others, so each must bring its own CR LF. Content-Length counts the
// bytes of the body, which tells the client where the answer ends on a connection that stays open.
QByteArray reply(const QByteArray& status, const QByteArray& type, const QByteArray& body,
                 const QByteArray& fields = QByteArray())
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\n" + fields
        + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray htmlNotFound(qsizetype filler = 0)
{
    return reply("404 Not Found", "text/html",
                 "<html><head><title>404 Not Found</title></head><body>Not Found" + QByteArray(filler, ' ')
                     + "</body></html>");
}

} // namespace

FakeCheckService::FakeCheckService()
{
    // Port 0 lets the system pick a free one, so several services can run side by side.
    m_port = listen(QHostAddress::LocalHost, 0);
}

bool FakeCheckService::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // Path and query only, percent-encoded, so the text is plain ASCII and answer() can turn it
    // into Latin-1 without loss.
    const QString target = request.url().toString(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::FullyEncoded);
    m_requests.append(target);
    // Tested before this request is counted: with a limit of 2 and two waiting, the third is
    // refused. It stays in both lists and never takes a place in flight.
    if (strictInFlight > 0 && m_inFlight >= strictInFlight) {
        m_refused.append(target);
        socket->write(reply("429 Too Many Requests", "application/json", R"({"error":"Bitte warten."})",
                            "Retry-After: " + retryAfter + "\r\n"));
        return true;
    }
    ++m_inFlight;
    // Even a delay of 0 goes through the event loop, so requests handled before it turns are in
    // flight together. The client may hang up meanwhile; its place is given back all the same, or
    // the strict limit would fill up for good.
    QTimer::singleShot(delay, this, [this, target, client = QPointer<QTcpSocket>(socket)] {
        --m_inFlight;
        if (client)
            answer(target, client);
    });
    return true;
}

void FakeCheckService::answer(const QString& target, QTcpSocket* socket)
{
    const QUrl url = QUrl::fromEncoded(target.toLatin1());
    const QString path = url.path(QUrl::FullyEncoded);
    const bool isApi = path.startsWith(ApiRequest::domainsPath);
    const bool isCheck = path == CheckRequest::path;
    // The API has the entry in its path, the check address in its query. Both are decoded, as the
    // keys of answers and misbehavesFor are plain text: "m%C3%BCller.de" is looked up as
    // "müller.de".
    const QString entry = isApi ? QUrl::fromPercentEncoding(path.sliced(ApiRequest::domainsPath.size()).toLatin1())
                                : QUrlQuery(url).queryItemValue(CheckRequest::queryKey, QUrl::FullyDecoded);
    // Its result pages, which a browser may keep a day, as the service's own.
    for (const ResultPage& page : resultPages) {
        if (path == QLatin1StringView(page.path())) {
            socket->write(reply("200 OK", "text/html; charset=utf-8", page.html(), "Cache-Control: max-age=86400\r\n"));
            return;
        }
    }
    // Chosen after the result pages, which therefore stay reachable whatever the behaviour.
    const Behaviour how = misbehavesFor.isEmpty() || misbehavesFor.contains(entry) ? behaviour : Behaviour::Honest;
    if (how == Behaviour::Reset) {
        resetConnection(socket);
        return;
    }
    if (how == Behaviour::HtmlNotFound || (isApi && !hasApi) || (!isApi && !isCheck)) {
        socket->write(htmlNotFound());
        return;
    }
    socket->write(isApi ? apiReply(entry, how) : checkReply(entry));
}

QByteArray FakeCheckService::apiReply(const QString& entry, Behaviour how) const
{
    if (how == Behaviour::LongPage)
        return htmlNotFound(100 * 1024);
    const Answer truth = answers.value(entry, Answer::Free);
    // These two answers stand for entries that were not looked up, so they carry neither an ace
    // nor a source.
    const bool isName = truth != Answer::Syntax && truth != Answer::UnsupportedSuffix;
    AnswerRecord record{entry, isName ? DomainName(entry).ace() : QString(), truth,
                        isName ? AnswerSource::Rdap : AnswerSource::None, 5ms, reasonFor(truth),
                        truth == Answer::Registered ? details : RegistrationDetails()};
    // Says free whatever the truth is, but keeps the entry's own ace, so that a case below is
    // wrong in one respect only.
    const AnswerRecord saysFree{entry, record.ace, Answer::Free, AnswerSource::Rdap, 5ms, {}, {}};
    QByteArray status = truth == Answer::Syntax ? "400 Bad Request" : "200 OK";
    QByteArray type = "application/json";
    // What is changed here goes into the record, status or type before the JSON is made; the
    // behaviours after the switch alter the finished body.
    switch (how) {
    case Behaviour::OtherName:
        record = {QStringLiteral("anders.de"), QStringLiteral("anders.de"), Answer::Free, AnswerSource::Rdap, 5ms, {}, {}};
        break;
    case Behaviour::OtherAce:
        record = saysFree;
        record.ace = QStringLiteral("anders.de");
        break;
    case Behaviour::FreeWith400:
        record = saysFree;
        status = "400 Bad Request";
        break;
    case Behaviour::NotJsonType:
        type = "text/html";
        break;
    default:
        break;
    }
    QByteArray body = AnswerJson::apiObject(record, QDateTime::currentDateTimeUtc());
    if (how == Behaviour::TwoObjects)
        body += body;
    // Finds the 5ms set in the record above. With another duration there, nothing would be
    // replaced and the answer would be an honest one.
    if (how == Behaviour::WrongTypes)
        body.replace(R"("ms":5)", R"("ms":"5")");
    if (how == Behaviour::WithoutName) {
        QJsonObject object = QJsonDocument::fromJson(body).object();
        object.remove(QStringLiteral("name"));
        body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    }
    return reply(status, type, body);
}

QString FakeCheckService::reasonFor(Answer answer) const
{
    return answer == Answer::Unknown ? reason : answer == Answer::UnsupportedSuffix ? refusal : QString();
}

QByteArray FakeCheckService::checkReply(const QString& entry) const
{
    const Answer truth = answers.value(entry, Answer::Free);
    // A path without a host, so the client comes back to this service and gets the page from
    // answer().
    QByteArray fields = "Location: " + ResultPage::of(truth).path() + "\r\n";
    if (truth != Answer::Syntax && truth != Answer::UnsupportedSuffix)
        fields += AnswerSources::header.latin1() + QByteArray(": rdap\r\n");
    // Left out when there is no reason, so a test can clear the reason to get an Unknown answer
    // without this field.
    if (!reasonFor(truth).isEmpty())
        fields += AnswerReasons::header.latin1() + QByteArray(": ") + AnswerReasons::toHeader(reasonFor(truth)) + "\r\n";
    return reply("302 Found", "text/html", QByteArray(), fields);
}

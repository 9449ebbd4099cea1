/*
 * Answers the check page's form with a complete HTML page. The posted field is read as a list of
 * names, with refusals for cross-site, oversized and empty ones, and a ListRun then asks the
 * names. The page is written once, when the run ends or its time is up.
 */
#include "service/web/FormCheck.h"
#include "service/web/FormPage.h"
#include "service/web/ListRun.h"
#include "service/web/NameList.h"
#include "service/web/PageHeaders.h"

#include <QTimer>
#include <QUrlQuery>

namespace {

HttpResponse htmlPage(int status, QByteArray body)
{
    HttpResponse response{status, PageHeaders::forType(QByteArrayLiteral("text/html; charset=utf-8")),
                          std::move(body)};
    response.headers.append({QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store")});
    return response;
}

// The form's field as the browser encodes it (application/x-www-form-urlencoded).
QString formField(const QByteArray& body, const QString& key)
{
    // QUrlQuery leaves "+" alone, but forms send it for a blank. It is replaced before decoding,
    // so that "a+b%2Bc" becomes "a b+c" and an encoded plus survives.
    QByteArray spaced = body;
    spaced.replace('+', ' ');
    const QUrlQuery query(QString::fromLatin1(spaced));
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

} // namespace

FormCheck::FormCheck(EntryCheck& check, ClientShare& share) : m_check(check), m_share(share) {}

void FormCheck::serve(const HttpRequest& request, HttpConnection::Respond respond)
{
    if (request.crossSite) {
        respond(htmlPage(403, FormPage::refusal(QString::fromUtf8(HttpResponse::plain(403).body))));
        return;
    }
    const Result<QStringList> names
        = NameList::read(formField(request.body, QStringLiteral("namen")), m_check.wildcardSuffixes());
    if (!names) {
        respond(htmlPage(413, FormPage::refusal(names.reason())));
        return;
    }
    if (names->isEmpty()) {
        respond(htmlPage(400, FormPage::refusal(QStringLiteral("Die Liste ist leer: bitte einen Namen je Zeile "
                                                               "eingeben."))));
        return;
    }
    // Kept for the callback, as a run ended by the timer may bring fewer answers: 10 names with 7
    // answers leave 3 to list as unchecked.
    const qsizetype count = names->size();
    auto* run = new ListRun(m_check, m_share, request.peer, *names, namesAtOnce,
                            [count, respond = std::move(respond)](const QList<AnswerRecord>& answers) {
                                respond(htmlPage(200, FormPage::results(answers, count - answers.size())));
                            },
                            &m_runs);
    // What is not answered by then is listed as unchecked, rather than lost with the page.
    QTimer::singleShot(timeForAPage, run, &ListRun::finish);
    // Comes last because EntryCheck may answer before its ask returns; nothing here touches run
    // afterwards.
    run->start();
}

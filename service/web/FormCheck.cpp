#include "service/web/FormCheck.h"
#include "service/web/FormPage.h"
#include "service/web/NameList.h"
#include "service/web/PageHeaders.h"

#include <QPointer>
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
    QByteArray spaced = body;
    spaced.replace('+', ' ');
    const QUrlQuery query(QString::fromLatin1(spaced));
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

// One form's list, asked in order; it ends itself once it has answered.
class FormRun : public QObject
{
public:
    FormRun(EntryCheck& check, ClientShare& share, const QHostAddress& client, QStringList names,
            HttpConnection::Respond respond, const FormCheck& limits, QObject* parent)
        : QObject(parent),
          m_check(check),
          m_share(share),
          m_client(client),
          m_names(std::move(names)),
          m_answers(m_names.size()),
          m_respond(std::move(respond)),
          m_atOnce(limits.namesAtOnce)
    {
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, &FormRun::finish);
        m_deadline.start(limits.timeForAPage);
        // When the client's share is taken by its other checks, its next answer frees a
        // place; asked again a little later, since that answer is none of this run's.
        m_retry.setSingleShot(true);
        m_retry.setInterval(std::chrono::milliseconds(200));
        connect(&m_retry, &QTimer::timeout, this, &FormRun::askMore);
    }

    void start() { askMore(); }

private:
    void askMore()
    {
        while (!m_finished && m_asking < m_atOnce && m_next < m_names.size()) {
            ClientShare::Place place = m_share.take(m_client);
            if (!place) {
                if (m_asking == 0)
                    m_retry.start();
                return;
            }
            const qsizetype position = m_next++;
            ++m_asking;
            m_check.ask(m_names[position], m_client,
                        [run = QPointer(this), position, place = std::move(place)](const AnswerRecord& record) {
                            if (run)
                                run->answered(position, record);
                        });
        }
        if (m_asking == 0 && m_next == m_names.size())
            finish();
    }

    void answered(qsizetype position, const AnswerRecord& record)
    {
        --m_asking;
        m_answers[position] = record;
        // Queued: an answer may come before ask returns, in the middle of askMore.
        QMetaObject::invokeMethod(this, &FormRun::askMore, Qt::QueuedConnection);
    }

    // The answers so far, in the list's order, up to the first name without one.
    void finish()
    {
        if (std::exchange(m_finished, true))
            return;
        QList<AnswerRecord> answers;
        for (qsizetype i = 0; i < m_answers.size() && !m_answers[i].name.isNull(); ++i)
            answers.append(m_answers[i]);
        m_respond(htmlPage(200, FormPage::results(answers, m_names.size() - answers.size())));
        deleteLater();
    }

    EntryCheck& m_check;
    ClientShare& m_share;
    QHostAddress m_client;
    QStringList m_names;
    QList<AnswerRecord> m_answers;
    HttpConnection::Respond m_respond;
    int m_atOnce;
    qsizetype m_next = 0;
    int m_asking = 0;
    bool m_finished = false;
    QTimer m_deadline;
    QTimer m_retry;
};

} // namespace

FormCheck::FormCheck(EntryCheck& check, ClientShare& share) : m_check(check), m_share(share) {}

void FormCheck::serve(const HttpRequest& request, HttpConnection::Respond respond)
{
    if (request.crossSite) {
        respond(htmlPage(403, FormPage::refusal(QString::fromUtf8(HttpResponse::plain(403).body))));
        return;
    }
    const Result<QStringList> names = NameList::read(formField(request.body, QStringLiteral("namen")));
    if (!names) {
        respond(htmlPage(413, FormPage::refusal(names.reason())));
        return;
    }
    if (names->isEmpty()) {
        respond(htmlPage(400, FormPage::refusal(QStringLiteral("Die Liste ist leer: bitte einen Namen je Zeile "
                                                               "eingeben."))));
        return;
    }
    auto* run = new FormRun(m_check, m_share, request.peer, *names, std::move(respond), *this, &m_runs);
    run->start();
}

#include "service/web/ListRun.h"

#include <QPointer>

ListRun::ListRun(EntryCheck& check, ClientShare& share, const QHostAddress& client, QStringList names, int atOnce,
                 Ended ended, QObject* parent)
    : QObject(parent),
      m_check(check),
      m_share(share),
      m_client(client),
      m_names(std::move(names)),
      m_answers(m_names.size()),
      m_atOnce(std::min(atOnce, share.perList())),
      m_ended(std::move(ended))
{
    // When the client's share is taken by its other checks, its next answer frees a
    // place; asked again a little later, since that answer is none of this run's.
    m_retry.setSingleShot(true);
    m_retry.setInterval(std::chrono::milliseconds(200));
    connect(&m_retry, &QTimer::timeout, this, &ListRun::askMore);
}

void ListRun::start()
{
    askMore();
}

void ListRun::askMore()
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

void ListRun::answered(qsizetype position, const AnswerRecord& record)
{
    --m_asking;
    m_answers[position] = record;
    // Queued: an answer may come before ask returns, in the middle of askMore.
    QMetaObject::invokeMethod(this, &ListRun::askMore, Qt::QueuedConnection);
}

void ListRun::finish()
{
    if (std::exchange(m_finished, true))
        return;
    QList<AnswerRecord> answers;
    for (qsizetype i = 0; i < m_answers.size() && !m_answers[i].name.isNull(); ++i)
        answers.append(m_answers[i]);
    m_ended(answers);
    deleteLater();
}

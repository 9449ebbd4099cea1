#pragma once

#include "contract/AnswerRecord.h"
#include "service/web/ClientShare.h"
#include "service/web/EntryCheck.h"

#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

// One list's names asked in order, as many at a time as the client's share allows, no
// more than atOnce and than the share allows one list (ClientShare::perList); it ends
// itself once every name is answered, or when told to.
class ListRun : public QObject
{
public:
    // The answers in the list's order, up to the first name without one.
    using Ended = std::function<void(const QList<AnswerRecord>& answers)>;

    ListRun(EntryCheck& check, ClientShare& share, const QHostAddress& client, QStringList names, int atOnce,
            Ended ended, QObject* parent);

    void start();
    // Ends the run with what it has; the names not asked yet are not asked.
    void finish();

private:
    void askMore();
    void answered(qsizetype position, const AnswerRecord& record);

    EntryCheck& m_check;
    ClientShare& m_share;
    QHostAddress m_client;
    QStringList m_names;
    QList<AnswerRecord> m_answers;
    int m_atOnce;
    Ended m_ended;
    qsizetype m_next = 0;
    int m_asking = 0;
    bool m_finished = false;
    QTimer m_retry;
};

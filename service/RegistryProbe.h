#pragma once

#include "contract/Answer.h"
#include "service/registry/RegistryClient.h"
#include "service/registry/RegistryRoutes.h"

#include <QList>
#include <QObject>
#include <QString>

class QTextStream;

// Asks every registry server once about a name it must know (the registry's
// canary) and once about one nobody has, and prints what each said and how long
// it took, and for RDAP whether its 404s count, and below a server that could not
// tell why: which registries answer from this network is then plain at a glance.
// Below, each host that was slowed meanwhile.
class RegistryProbe : public QObject
{
    Q_OBJECT

public:
    RegistryProbe(const RegistryConfig& config, QTextStream& out, QObject* parent = nullptr);

    void run();
    // Once finished: whether every server asked knew the canary and not the other name.
    bool allAnswered() const;

signals:
    void finished();

private:
    struct Reply
    {
        Answer answer = Answer::Unknown;
        qint64 milliseconds = 0;
        QString reason;
    };
    struct Row
    {
        const RegistryRoute* route;
        RegistryClient::Protocol protocol;
        Reply known;
        Reply unknown;
    };

    static bool answersRight(const Row& row);
    static QString verdict(const Row& row);
    void ask(qsizetype row, const QString& ace, Reply Row::*reply);
    void replied();
    void print();

    // Before the client and its lookups, which hold on to routes.
    RegistryRoutes m_routes;
    SuffixChoice m_suffixes;
    // Where the routes come from, for the probe's first line.
    QString m_registryData;
    RegistryClient m_client;
    QTextStream& m_out;
    QList<Row> m_rows;
    // Each host that was asked more slowly meanwhile, and to what.
    QStringList m_slowed;
    qsizetype m_open = 0;
};

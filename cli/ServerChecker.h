#pragma once

#include "cli/Checker.h"
#include "platform/CheckAddress.h"

#include <QList>
#include <QObject>

class QNetworkAccessManager;

// A shared avelin-server asked instead of the registries: each connection takes
// one check at a time, and the answer is the result page the redirect leads to,
// exactly one of the service's own on the same server; anything else cannot tell.
// Entries that are no name to ask about are answered here, never sent.
class ServerChecker : public QObject, public Checker
{
    Q_OBJECT

public:
    ServerChecker(const CheckAddress& service, int connections, QObject* parent = nullptr);

    int capacity() const override { return m_connections; }
    void check(const QString& entry, const DomainName& name, Done done) override;

signals:
    // Once, for the first check that the service did not answer, or answered
    // with a redirect that is not its own; the check itself ends as Unknown, like
    // every other unanswered one.
    void failed(const QString& reason);

private:
    void report(const QString& reason);

    CheckAddress m_service;
    int m_connections;
    // One manager per connection: a manager would otherwise spread the checks
    // over connections of its own choosing.
    QList<QNetworkAccessManager*> m_idle;
    bool m_reported = false;
};

#pragma once

#include "cli/Checker.h"
#include "core/Result.h"
#include "net/CurlMulti.h"
#include "net/CurlTransfer.h"
#include "platform/CheckAddress.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <memory>
#include <vector>

// A shared avelin-server asked instead of the registries: each connection takes
// one check at a time, and the answer is the result page the redirect leads to,
// exactly one of the service's own on the same server; anything else cannot tell.
// Entries that are no name to ask about are answered here, never sent.
class ServerChecker : public QObject, public Checker
{
    Q_OBJECT

public:
    ServerChecker(const CheckAddress& service, int connections, QObject* parent = nullptr);
    ~ServerChecker() override;

    int capacity() const override { return int(m_connections.size()); }
    void check(const QString& entry, const DomainName& name, Done done) override;

signals:
    // Once, for the first check that the service did not answer, or answered
    // with a redirect that is not its own; the check itself ends as Unknown, like
    // every other unanswered one.
    void failed(const QString& reason);

private:
    // A connection to the service, kept for the next check, and the check it asks now.
    struct Connection
    {
        std::unique_ptr<CurlTransfer> transfer;
        QUrl asked;
        Done done;
    };

    void answered(Connection& connection, const Result<CurlTransfer::Response>& response);
    void cannotTell(const Done& done, const QString& failure);
    void report(const QString& reason);

    CheckAddress m_service;
    // Before the transfers, which it must outlive.
    CurlMulti m_network;
    std::vector<std::unique_ptr<Connection>> m_connections;
    QList<Connection*> m_idle;
    bool m_reported = false;
};

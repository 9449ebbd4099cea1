#pragma once

#include "cli/Checker.h"
#include "cli/RedirectChain.h"
#include "cli/ServerReply.h"
#include "core/Result.h"
#include "net/CurlMulti.h"
#include "net/CurlTransfer.h"
#include "contract/CheckAddress.h"
#include "platform/network/PageCache.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <memory>
#include <vector>

// A shared avelin-server asked instead of the registries, each connection one check
// at a time. Its JSON API is asked where the service offers it, so that its reasons
// and registration details come across as it has them (ApiReply); a service without
// it is asked through the window's redirect contract (RedirectChain). Which one is
// learnt from the first reply, while that one check alone is under way; a reply that
// shows no API sends its check, and every later one, the other way. A 429 holds back
// every check for as long as the service asks, and no more go out at once than were
// then being answered; it never ends a check unless the wait would outlast the time
// a check is given. Entries that are no name to ask about are answered here, never sent.
class RemoteChecker : public QObject, public Checker
{
    Q_OBJECT

public:
    RemoteChecker(const CheckAddress& service, int connections, QObject* parent = nullptr);
    ~RemoteChecker() override;

    int capacity() const override { return int(m_connections.size()); }
    void check(const QString& entry, const DomainName& name, Done done) override;

signals:
    // Once, for the first check that the service did not answer, answered with
    // something that is no answer, or asked to wait too long for; the check itself
    // ends as Unknown, like every other unanswered one. The reason says which.
    void failed(const QString& reason);

private:
    enum class Contract { Unknown, Api, Redirect };
    // Why a check ends unanswered.
    enum class Failure {
        NoReply,  // nothing came back: no connection, a reset, no reply in time
        NoAnswer, // a reply, but none that answers for the entry
        Busy,     // a 429 that asks for longer than a check may wait
    };
    // A check not yet answered.
    struct Pending
    {
        QString entry;
        QString ace;
        Done done;
        QElapsedTimer sent; // since it first went out
    };
    // A connection to the service, kept for the next check, and the check it asks now.
    struct Connection
    {
        std::unique_ptr<CurlTransfer> transfer;
        Pending pending;
        Contract askedBy = Contract::Unknown;
        std::optional<RedirectChain> chain;
        PageCache::Clock::time_point requested;
    };

    void sendWaiting();
    void send(Connection& connection, Pending pending);
    // The connection's next request for its check: the API's, or the chain's next step.
    void request(Connection& connection, const CurlTransfer::Request& request);
    void answered(Connection& connection, const Result<CurlTransfer::Response>& response);
    void apiAnswered(Pending pending, const ServerReply& reply);
    void busy(Pending pending, const CurlTransfer::Response& response);
    // Whether a check that first went out `sent` ago may wait out the pause the service asked for.
    bool mayWait(const Pending& pending) const;
    void finish(const Pending& pending, const ServerReply& reply);
    void cannotTell(const Done& done, Failure failure, const QString& reason);
    void report(Failure failure, const QString& reason);
    int underWay() const { return capacity() - int(m_idle.size()); }

    CheckAddress m_service;
    // Before the transfers, which it must outlive.
    CurlMulti m_network;
    std::vector<std::unique_ptr<Connection>> m_connections;
    QList<Connection*> m_idle;
    std::deque<Pending> m_waiting;
    // The result pages the service lets a client keep, as the window keeps them.
    PageCache m_pages;
    Contract m_contract = Contract::Unknown;
    // While the contract is not known: one check at a time, until one went unanswered,
    // which a wait for each in turn would only repeat.
    bool m_oneAtATime = true;
    // How many may be under way at once: fewer after a 429.
    int m_allowed;
    // Nothing goes out before, as the service asked.
    QDeadlineTimer m_quietUntil;
    QTimer m_quietEnds;
    QString m_quietReason;
    bool m_reported = false;
};

#pragma once

#include "core/DeadlineQueue.h"
#include "core/Result.h"
#include "net/DnsDelegation.h"
#include "net/DnsPacing.h"
#include "net/DnsSetting.h"
#include "net/QueuedCall.h"
#include "net/SocketWatch.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <ares.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// How a DnsResolver treats its resolver.
struct DnsLimits
{
    int maxInFlight = 50;
    int perSecond = 500;
    // For the first try; c-ares waits twice as long on each round after.
    std::chrono::milliseconds timeout{2000};
    // 0: as many as c-ares tries by itself (resolv.conf's attempts, otherwise 3).
    int tries = 0;
};

// Asks one resolver, the system's or a given one, for the NS records of many names
// at once, through c-ares driven by the event loop of the thread that owns it:
// socket notifiers watch c-ares' sockets and one timer keeps its timeouts, with no
// thread of its own. Questions beyond its limits wait in order. It is not to be
// deleted from inside a caller's done: deleteLater() it.
class DnsResolver : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(const DnsDelegation&)>;

    // The system's resolvers from resolv.conf without a server.
    static Result<std::unique_ptr<DnsResolver>> create(const std::optional<HostPort>& server,
                                                       const DnsLimits& limits = {});
    ~DnsResolver() override;

    // Whether name (Unicode or A-labels) is delegated. done always comes from the
    // event loop, never from inside askDelegation, and never once context is gone:
    // a question still waiting is then not asked at all.
    void askDelegation(const QString& name, QObject* context, Done done);

    int inFlight() const { return m_pacing.inFlight(); }
    int peakInFlight() const { return m_pacing.peakInFlight(); }
    int waiting() const { return int(m_waiting.size()); }

signals:
    // Once for each question sent, whether or not anyone still waits for its answer:
    // whether the reply came to its first try, told when it comes or when that try's
    // time is up, whichever is first. A resolver that keeps missing that is dead, or
    // too slow to be worth asking.
    void firstTryEnded(bool replied);

private:
    struct Question
    {
        DnsResolver* resolver = nullptr;
        QByteArray name;
        QPointer<QObject> context;
        Done done;
        // From its sending on, until its first try is told.
        DeadlineQueue::Deadline firstTry;
    };

    struct Reply
    {
        std::unique_ptr<Question> question;
        DnsDelegation delegation;
        // Whether its first try is still to be told, and had the reply.
        bool firstTryOpen = false;
        bool promptly = false;
    };

    explicit DnsResolver(const DnsLimits& limits);

    static void socketChanged(void* self, ares_socket_t socket, int readable, int writable);
    static void replied(void* question, int status, int timeouts, unsigned char* reply, int length);
    void act(ares_socket_t readable, ares_socket_t writable);
    // From the event loop: what c-ares has done lets waiting questions go and is told.
    void proceed();
    // After every call into c-ares: the sockets it wants watched, and its next timeout.
    void settle();
    void askWaiting();
    void deliver();

    std::chrono::milliseconds m_firstTry;
    // When each question's first try is up: one timer for all of them.
    DeadlineQueue m_firstTries;
    ares_channel m_channel = nullptr;
    QTimer m_timer;      // c-ares' timeouts
    QTimer m_paceTimer;  // the next waiting question's turn
    QElapsedTimer m_clock;
    DnsPacing m_pacing;
    SocketWatch m_sockets;
    // Replies that came within a question's ask, or without c-ares, told from the event loop.
    QueuedCall m_deliverLater;
    std::deque<std::unique_ptr<Question>> m_waiting;
    std::vector<Reply> m_replies; // not yet told
};

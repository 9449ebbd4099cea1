/*
 * Sends NS questions through one c-ares channel and tells the answers from the event loop. A
 * question waits in m_waiting until the pacing lets it go, then belongs to c-ares until replied()
 * takes it back and puts its answer in m_replies, which deliver() empties. Ready sockets and due
 * timeouts enter through act(), the pacing timer through proceed(). Each call into c-ares that may
 * change its sockets or timeouts is followed by settle(), or the event loop would watch the wrong
 * things.
 */
#include "net/DnsResolver.h"
#include "net/DnsMessage.h"

#include <QUrl>

#include <ares_nameser.h>

#include <limits>

namespace {

void initialiseOnce()
{
    // Never cleaned up: other code in the process may use c-ares too.
    static const int initialised = ares_library_init(ARES_LIB_INIT_ALL);
    Q_UNUSED(initialised);
}

QString failureText(int status)
{
    switch (status) {
    case ARES_ETIMEOUT:
        return QStringLiteral("keine Antwort");
    // c-ares tries the next server after a SERVFAIL or REFUSED, and once none is
    // left, reports it as it reports a closed port.
    case ARES_ECONNREFUSED:
        return QStringLiteral("abgewiesen");
    case ARES_EBADRESP:
        return QStringLiteral("unlesbare Antwort");
    default:
        return QStringLiteral("c-ares: %1").arg(QString::fromUtf8(ares_strerror(status)));
    }
}

// Turns what c-ares reports into evidence. Only the three statuses that come with a readable reply
// are parsed; any other, or a reply without bytes, becomes a failure that counts neither for nor
// against a delegation.
DnsDelegation delegation(QByteArrayView name, int status, const unsigned char* reply, int length)
{
    // c-ares hands over the reply itself with NXDOMAIN and an empty answer section
    // too, where a referral would be.
    const bool hasReply = status == ARES_SUCCESS || status == ARES_ENODATA || status == ARES_ENOTFOUND;
    if (!hasReply || !reply || length <= 0)
        return DnsDelegation::failed(failureText(status));
    const std::optional<DnsMessage> message = DnsMessage::parse(QByteArrayView(reply, length));
    if (!message)
        return DnsDelegation::failed(failureText(ARES_EBADRESP));
    return DnsDelegation::fromReply(name, *message);
}

Result<void> useServer(ares_channel channel, const HostPort& server)
{
    ares_addr_port_node node = {};
    const QByteArray address = server.host.toLatin1();
    // Only an IPv6 literal contains a colon, so that alone picks the family; text that is no
    // address of that family ends as ARES_EBADSTR.
    node.family = server.host.contains(u':') ? AF_INET6 : AF_INET;
    node.udp_port = server.port;
    node.tcp_port = server.port;
    const int status = ares_inet_pton(node.family, address.constData(), &node.addr) == 1
        ? ares_set_servers_ports(channel, &node)
        : ARES_EBADSTR;
    if (status != ARES_SUCCESS)
        return Failure{QStringLiteral("Der DNS-Server %1 lässt sich nicht einstellen: %2")
                           .arg(server.text(), QString::fromUtf8(ares_strerror(status)))};
    return {};
}

} // namespace

Result<std::unique_ptr<DnsResolver>> DnsResolver::create(const std::optional<HostPort>& server,
                                                         const DnsLimits& limits)
{
    initialiseOnce();
    // The channel calls back into the resolver from its first socket on, so the
    // resolver exists before it; c-ares only opens sockets once asked.
    std::unique_ptr<DnsResolver> resolver(new DnsResolver(limits));
    ares_options options = {};
    int mask = ARES_OPT_SOCK_STATE_CB | ARES_OPT_TIMEOUTMS;
    options.sock_state_cb = &DnsResolver::socketChanged;
    options.sock_state_cb_data = resolver.get();
    options.timeout = int(limits.timeout.count());
    // Without its bit in the mask c-ares ignores the field and keeps its own number of tries.
    if (limits.tries > 0) {
        mask |= ARES_OPT_TRIES;
        options.tries = limits.tries;
    }
    const int status = ares_init_options(&resolver->m_channel, &options, mask);
    if (status != ARES_SUCCESS)
        return Failure{QStringLiteral("DNS lässt sich nicht einrichten: %1").arg(QString::fromUtf8(ares_strerror(status)))};
    if (server) {
        const Result<void> used = useServer(resolver->m_channel, *server);
        if (!used)
            return Failure{used.reason()};
    }
    return resolver;
}

DnsResolver::DnsResolver(const DnsLimits& limits)
    : m_firstTry(limits.timeout),
      m_firstTries(this),
      m_pacing(limits.maxInFlight, limits.perSecond),
      m_sockets([this](qintptr socket, SocketWatch::Direction ready) {
          // c-ares takes a readable and a writable socket separately; ARES_SOCKET_BAD fills the
          // side that is not ready.
          const auto which = ares_socket_t(socket);
          if (ready == SocketWatch::Direction::Read)
              act(which, ARES_SOCKET_BAD);
          else
              act(ARES_SOCKET_BAD, which);
      }, this),
      m_deliverLater(this, [this] { deliver(); })
{
    m_clock.start();
    m_timer.setSingleShot(true);
    m_paceTimer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { act(ARES_SOCKET_BAD, ARES_SOCKET_BAD); });
    connect(&m_paceTimer, &QTimer::timeout, this, &DnsResolver::proceed);
}

DnsResolver::~DnsResolver()
{
    // Ends the questions in flight, each with ARES_EDESTRUCTION, and closes the sockets.
    if (m_channel)
        ares_destroy(m_channel);
}

void DnsResolver::askDelegation(const QString& name, QObject* context, Done done)
{
    Q_ASSERT(context);
    auto question = std::make_unique<Question>();
    question->resolver = this;
    question->name = QUrl::toAce(name);
    question->context = context;
    question->done = std::move(done);
    // toAce() gives an empty name for one it cannot encode. Such a question never reaches c-ares,
    // so it takes no pacing slot and its first try is not told; the failure still arrives through
    // the event loop.
    if (question->name.isEmpty()) {
        m_replies.push_back({std::move(question), DnsDelegation::failed(QStringLiteral("ungültiger Name"))});
        m_deliverLater.ask();
        return;
    }
    m_waiting.push_back(std::move(question));
    askWaiting();
    settle();
    // c-ares may have failed a question at once, without a socket.
    if (!m_replies.empty())
        m_deliverLater.ask();
}

void DnsResolver::socketChanged(void* self, ares_socket_t socket, int readable, int writable)
{
    SocketWatch::Directions wanted;
    wanted.setFlag(SocketWatch::Direction::Read, readable != 0);
    wanted.setFlag(SocketWatch::Direction::Write, writable != 0);
    // Neither: c-ares closes the socket next. Switched once c-ares has returned.
    static_cast<DnsResolver*>(self)->m_sockets.want(socket, wanted);
}

void DnsResolver::replied(void* asked, int status, int timeouts, unsigned char* reply, int length)
{
    // Takes back the question that askWaiting() released, so it is freed on each path, also when
    // the channel is destroyed.
    std::unique_ptr<Question> question(static_cast<Question*>(asked));
    DnsResolver& resolver = *question->resolver;
    // Balances started() for each question sent; without it the slot would stay taken and waiting
    // questions could stall.
    resolver.m_pacing.ended();
    if (status == ARES_EDESTRUCTION)
        return;
    // Told once c-ares has returned: whoever is told may ask again, or delete things.
    DnsDelegation answer = delegation(question->name, status, reply, length);
    // Read before the cancel, which ends the pending state. With a limit of 2000 ms, a reply after
    // 300 ms finds the deadline open and is told as prompt by deliver(); one after 2500 ms finds
    // that the deadline has already told the miss, so nothing is told twice.
    const bool firstTryOpen = question->firstTry.isPending();
    question->firstTry.cancel();
    const bool promptly = status != ARES_ETIMEOUT && timeouts == 0;
    resolver.m_replies.push_back({std::move(question), std::move(answer), firstTryOpen, promptly});
}

void DnsResolver::act(ares_socket_t readable, ares_socket_t writable)
{
    // With neither socket, c-ares handles the timeouts that are due.
    ares_process_fd(m_channel, readable, writable);
    proceed();
}

void DnsResolver::proceed()
{
    // The order matters: replies just handled have freed slots for waiting questions, sending
    // those changes the sockets and timeouts settle() reads, and callers come last, when c-ares is
    // up to date and they may ask again.
    askWaiting();
    settle();
    deliver();
}

void DnsResolver::settle()
{
    m_sockets.apply();
    timeval next = {};
    if (!ares_timeout(m_channel, nullptr, &next)) {
        m_timer.stop();
        return;
    }
    // Rounded up, so that the timer does not fire before the timeout is due: 1200 microseconds
    // become 2 ms, not 1.
    const qint64 milliseconds = qint64(next.tv_sec) * 1000 + (next.tv_usec + 999) / 1000;
    m_timer.start(int(qMin<qint64>(milliseconds, std::numeric_limits<int>::max())));
}

void DnsResolver::askWaiting()
{
    while (!m_waiting.empty()) {
        // Nobody is left to tell, so the question goes before it costs a slot or a place in the
        // rate.
        if (!m_waiting.front()->context) {
            m_waiting.pop_front();
            continue;
        }
        const qint64 now = m_clock.elapsed();
        const qint64 wait = m_pacing.wait(now);
        // All slots are taken. No timer is needed: the end of a question in flight leads back here
        // through proceed().
        if (wait < 0)
            return;
        if (wait > 0) {
            if (!m_paceTimer.isActive())
                m_paceTimer.start(int(wait));
            return;
        }
        m_pacing.started(now);
        // From here c-ares holds the question as a bare pointer until replied() runs. That may
        // happen inside ares_query() itself, so the queue is popped and the deadline set before
        // the call, and the question is not touched after it.
        Question* question = m_waiting.front().release();
        m_waiting.pop_front();
        question->firstTry = m_firstTries.schedule(m_firstTry, [this] { emit firstTryEnded(false); });
        ares_query(m_channel, question->name.constData(), ns_c_in, ns_t_ns, &DnsResolver::replied, question);
    }
}

void DnsResolver::deliver()
{
    // The list is moved out first, since a caller told may ask again and add to m_replies during
    // the loop.
    for (Reply& reply : std::exchange(m_replies, {})) {
        if (reply.firstTryOpen)
            emit firstTryEnded(reply.promptly);
        // Checked just before each call, because an earlier done may have deleted this context.
        // The first try is told regardless, as it concerns the resolver and not the caller.
        if (reply.question->context)
            reply.question->done(reply.delegation);
    }
}

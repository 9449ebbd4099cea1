#include "service/gate/HostGate.h"
#include "core/LocalTime.h"
#include "service/lookup/Lookup.h"

namespace {

// Below this many clients one no longer waiting costs less than looking for it.
constexpr qsizetype smallestForget = 64;

// On this machine's clock, as the journal beside it shows the time.
QString pausedUntil(std::chrono::milliseconds pause)
{
    return QStringLiteral("gebremst bis %1")
        .arg(LocalTime::now().addMSecs(pause.count()).toString(QStringLiteral("HH:mm:ss")));
}

} // namespace

HostGate::HostGate(const ServicePolicy& limits, std::unique_ptr<StartBudget> budget, QObject* parent)
    : QObject(parent),
      m_limits(limits),
      m_budget(std::move(budget)),
      m_forgetAt(smallestForget)
{
    m_clock.start();
    m_askAgain.setSingleShot(true);
    connect(&m_askAgain, &QTimer::timeout, this, &HostGate::pump);
}

void HostGate::submit(Lookup* lookup, const QHostAddress& client, LookupPriority priority)
{
    connect(lookup, &Lookup::finished, this, [this, lookup](Answer answer) { lookupEnded(lookup, answer); });
    // Both come before the lookup's end, while it runs.
    connect(lookup, &Lookup::throttled, this, [this, lookup](std::optional<std::chrono::seconds> retryAfter) {
        if (const auto running = m_running.find(lookup); running != m_running.end())
            running->second.refusal = AdaptiveLimit::Outcome::Throttled;
        backOff(retryAfter);
    });
    connect(lookup, &Lookup::overDailyLimit, this, [this, lookup](std::chrono::milliseconds restOfDay) {
        if (const auto running = m_running.find(lookup); running != m_running.end())
            running->second.refusal = AdaptiveLimit::Outcome::Throttled;
        pauseForTheDay(restOfDay);
    });
    connect(lookup, &Lookup::refused, this, [this, lookup] {
        if (const auto running = m_running.find(lookup); running != m_running.end())
            running->second.refusal = AdaptiveLimit::Outcome::Refused;
    });
    if (priority == LookupPriority::Check) {
        enqueue(lookup, client);
        return;
    }
    const quint64 order = m_submitted++;
    m_aheadQueue.emplace(order, lookup);
    m_aheadWaiting.insert(lookup, order);
    pump();
}

bool HostGate::promote(Lookup* lookup, const QHostAddress& client)
{
    const auto ahead = m_aheadWaiting.constFind(lookup);
    if (ahead == m_aheadWaiting.cend())
        return false;
    m_aheadQueue.erase(*ahead);
    m_aheadWaiting.erase(ahead);
    enqueue(lookup, client);
    return true;
}

void HostGate::enqueue(Lookup* lookup, const QHostAddress& client)
{
    forgetIdleClients();
    Client& asker = m_clients[client];
    // Each waiting client has at most one lookup in each round up to this one's: at
    // most that many are ahead of it, and those running; each may take its whole
    // timeout, and the host starts them no faster than its rate allows.
    const qsizetype clients = m_clientsWaiting + (asker.waiting == 0 ? 1 : 0);
    const qsizetype ahead = (asker.waiting + 1) * clients - 1 + qsizetype(m_running.size());
    const HostLimit limit = m_budget->limit();
    const std::chrono::milliseconds pace = std::max<std::chrono::milliseconds>(
        m_limits.lookupTimeout / std::max(1, limit.inFlight),
        limit.windowFor(m_limits.startWindow) / limit.startsCounted());
    lookup->waitAtMost(m_limits.lookupTimeout + pace * ahead);
    // The client's next round, but never one gone by: waiting costs a client
    // nothing, and not waiting earns him nothing either.
    const Turn turn{std::max(m_round, asker.nextRound), m_submitted++};
    asker.nextRound = turn.first + 1;
    if (asker.waiting++ == 0)
        ++m_clientsWaiting;
    m_queue.emplace(turn, lookup);
    m_waiting.insert(lookup, {client, turn});
    pump();
}

// Every waiting check first, then the look-ahead's oldest.
Lookup* HostGate::takeNext()
{
    if (!m_queue.empty()) {
        auto next = m_queue.extract(m_queue.begin());
        m_round = next.key().first;
        leave(m_waiting.take(next.mapped().get()));
        return next.mapped().get();
    }
    if (!m_aheadQueue.empty()) {
        auto next = m_aheadQueue.extract(m_aheadQueue.begin());
        m_aheadWaiting.remove(next.mapped().get());
        return next.mapped().get();
    }
    return nullptr;
}

bool HostGate::canStartAny() const
{
    return !m_queue.empty()
        || (!m_aheadQueue.empty() && m_aheadRunning < m_budget->limit().lookAheadInFlight());
}

void HostGate::pump()
{
    if (m_asking || !canStartAny())
        return;
    m_askAgain.stop();
    m_asking = true;
    m_budget->ask([this](StartDecision decision) { decided(std::move(decision)); });
}

void HostGate::decided(StartDecision decision)
{
    m_asking = false;
    switch (decision.verdict) {
    case StartDecision::Verdict::Start: {
        // Nobody left to start: the permit goes back as it is dropped.
        if (!canStartAny())
            return;
        const LookupPriority priority = m_queue.empty() ? LookupPriority::LookAhead : LookupPriority::Check;
        Lookup* const lookup = takeNext();
        m_aheadRunning += priority == LookupPriority::LookAhead;
        // Before the start, which may end the lookup at once.
        m_running.emplace(lookup, Running{std::move(decision.permit), m_clock.elapsed(), priority, std::nullopt});
        lookup->start();
        pump();
        break;
    }
    case StartDecision::Verdict::Wait:
        if (canStartAny())
            m_askAgain.start(decision.time);
        break;
    case StartDecision::Verdict::BackedOff:
        if (!decision.reason.isEmpty())
            abandonWaiting(decision.reason);
        else if (m_clock.elapsed() < m_pauseReasonUntil)
            abandonWaiting(m_pauseReason);
        else
            abandonWaiting(pausedUntil(decision.time));
        emit backedOff();
        break;
    }
}

void HostGate::lookupEnded(Lookup* lookup, Answer answer)
{
    if (auto running = m_running.extract(lookup)) {
        m_aheadRunning -= running.mapped().priority == LookupPriority::LookAhead;
        report(running.mapped(), answer);
    } else {
        // Its deadline passed before its turn came, or it was withdrawn.
        const auto waiting = m_waiting.constFind(lookup);
        if (waiting != m_waiting.cend()) {
            m_queue.erase(waiting->turn);
            leave(*waiting);
            m_waiting.erase(waiting);
        }
        const auto ahead = m_aheadWaiting.constFind(lookup);
        if (ahead != m_aheadWaiting.cend()) {
            m_aheadQueue.erase(*ahead);
            m_aheadWaiting.erase(ahead);
        }
    }
    pump();
}

void HostGate::report(const Running& running, Answer answer)
{
    using Outcome = AdaptiveLimit::Outcome;
    const qint64 took = m_clock.elapsed() - running.startedAt;
    Outcome outcome = Outcome::Answered;
    if (running.refusal)
        outcome = *running.refusal;
    else if (took > m_limits.slowAnswer.count())
        outcome = Outcome::Slow;
    else if (answer == Answer::Unknown)
        outcome = Outcome::Unclear;
    const HostLimit before = m_budget->limit();
    m_budget->report(outcome);
    const HostLimit after = m_budget->limit();
    if (after.inFlight < before.inFlight || after.startsPerWindow < before.startsPerWindow)
        emit slowed(after, outcome);
}

void HostGate::leave(const Waiting& waiting)
{
    const auto client = m_clients.find(waiting.client);
    if (--client->waiting == 0)
        --m_clientsWaiting;
}

// Whenever the clients known have doubled. One with nothing waiting is kept while
// its next round is still ahead, so that a client who has just had his turn does
// not get the next one too; after that it is like any new one, and goes.
void HostGate::forgetIdleClients()
{
    if (m_clients.size() < m_forgetAt)
        return;
    m_clients.removeIf([this](const QHash<QHostAddress, Client>::iterator it) {
        return it->waiting == 0 && it->nextRound <= m_round;
    });
    m_forgetAt = std::max<qsizetype>(smallestForget, 2 * m_clients.size());
}

void HostGate::backOff(std::optional<std::chrono::seconds> retryAfter)
{
    // Clamped while still in seconds: a Retry-After of many years in milliseconds
    // would overflow into no pause at all.
    const std::chrono::milliseconds longest = m_limits.longestBackOff;
    const std::chrono::milliseconds pause
        = retryAfter ? std::chrono::milliseconds(
              std::min(*retryAfter, std::chrono::duration_cast<std::chrono::seconds>(longest)))
                     : std::min(m_limits.defaultBackOff, longest);
    m_budget->backOff(pause);
    abandonWaiting(pausedUntil(pause));
    emit backedOff();
}

void HostGate::pauseForTheDay(std::chrono::milliseconds restOfDay)
{
    const qint64 pause = restOfDay.count();
    m_budget->backOff(restOfDay);
    m_pauseReason = QStringLiteral("der Server nimmt heute keine Abfragen mehr an; wieder ab %1")
                        .arg(LocalTime::now().addMSecs(pause).toString(QStringLiteral("dd.MM. HH:mm")));
    m_pauseReasonUntil = m_clock.elapsed() + pause;
    abandonWaiting(m_pauseReason);
    emit backedOff();
}

void HostGate::abandonWaiting(const QString& reason)
{
    QList<QPointer<Lookup>> waiting;
    for (const auto& [turn, lookup] : m_queue)
        waiting.append(lookup);
    for (const auto& [order, lookup] : m_aheadQueue)
        waiting.append(lookup);
    m_queue.clear();
    m_waiting.clear();
    m_aheadQueue.clear();
    m_aheadWaiting.clear();
    m_clients.clear();
    m_clientsWaiting = 0;
    for (const QPointer<Lookup>& lookup : waiting) {
        if (lookup)
            lookup->abandon(reason);
    }
}

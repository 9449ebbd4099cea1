#include "cli/RemoteChecker.h"

#include "cli/ApiReply.h"
#include "contract/AnswerReason.h"
#include "core/HttpFields.h"
#include "service/registry/DomainName.h"

#include <QDateTime>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// The service gives up on a registry after seconds; a service that has not
// answered in a minute will not. No check waits longer for its turn after a 429.
constexpr std::chrono::milliseconds serviceTimeout = 60s;
constexpr int tooManyRequests = 429;
// Without Retry-After, or with less: a second, as the service's own 429 asks.
constexpr std::chrono::seconds shortestPause = 1s;
// Longer than any run waits; a QDeadlineTimer holds it.
constexpr std::chrono::seconds longestPause = 24h;

} // namespace

RemoteChecker::RemoteChecker(const CheckAddress& service, int connections, QObject* parent)
    : QObject(parent), m_service(service), m_allowed(connections)
{
    for (int i = 0; i < connections; ++i) {
        auto connection = std::make_unique<Connection>();
        connection->transfer = std::make_unique<CurlTransfer>(m_network);
        connect(connection->transfer.get(), &CurlTransfer::finished, this,
                [this, asking = connection.get()](const Result<CurlTransfer::Response>& response) {
            answered(*asking, response);
        });
        m_idle.append(connection.get());
        m_connections.push_back(std::move(connection));
    }
    m_quietEnds.setSingleShot(true);
    m_quietEnds.setTimerType(Qt::PreciseTimer);
    connect(&m_quietEnds, &QTimer::timeout, this, &RemoteChecker::sendWaiting);
}

RemoteChecker::~RemoteChecker() = default;

void RemoteChecker::check(const QString& entry, const DomainName& name, Done done)
{
    // Nothing a registry could be asked about: the service would only say the same.
    if (const std::optional<Answer> rejection = name.rejection()) {
        done(*rejection, AnswerSource::None, name.reason(), {});
        return;
    }
    m_waiting.push_back({entry, name.ace(), std::move(done), {}});
    sendWaiting();
}

void RemoteChecker::sendWaiting()
{
    if (!m_quietUntil.hasExpired()) {
        // Again, from every call: a timer may also run out a little early.
        m_quietEnds.start(std::chrono::milliseconds(std::max<qint64>(1, m_quietUntil.remainingTime())));
        // The checks that may not wait so long end now; the others go out once it is over.
        std::vector<Pending> givenUp;
        for (auto pending = m_waiting.begin(); pending != m_waiting.end();) {
            if (mayWait(*pending)) {
                ++pending;
                continue;
            }
            givenUp.push_back(std::move(*pending));
            pending = m_waiting.erase(pending);
        }
        for (const Pending& pending : givenUp)
            cannotTell(pending.done, Failure::Busy, m_quietReason);
        return;
    }
    // Each step may answer a check, whose done may come back here: the conditions are read afresh.
    while (!m_waiting.empty() && !m_idle.isEmpty() && underWay() < m_allowed
           && !(m_contract == Contract::Unknown && m_oneAtATime && underWay() > 0)) {
        Pending pending = std::move(m_waiting.front());
        m_waiting.pop_front();
        send(*m_idle.takeLast(), std::move(pending));
    }
}

void RemoteChecker::send(Connection& connection, Pending pending)
{
    if (!pending.sent.isValid())
        pending.sent.start();
    // Until a reply shows otherwise, the service is taken to offer its API.
    connection.askedBy = m_contract == Contract::Redirect ? Contract::Redirect : Contract::Api;
    CurlTransfer::Request request;
    request.timeout = serviceTimeout;
    if (connection.askedBy == Contract::Api) {
        request.url = ApiReply::address(m_service, pending.entry);
        request.headers = {QByteArrayLiteral("Accept: application/json")};
        request.bodyLimit = ApiReply::longest;
    } else {
        connection.chain.emplace(m_service, pending.entry);
        request.url = connection.chain->next().toEncoded();
    }
    connection.pending = std::move(pending);
    this->request(connection, request);
}

void RemoteChecker::request(Connection& connection, const CurlTransfer::Request& request)
{
    connection.requested = PageCache::Clock::now();
    if (const Result<void> started = connection.transfer->start(request); !started) {
        m_idle.append(&connection);
        cannotTell(std::exchange(connection.pending, {}).done, Failure::NoReply, started.reason());
    }
}

void RemoteChecker::answered(Connection& connection, const Result<CurlTransfer::Response>& response)
{
    // A response that came, though it could not be read (far longer than any answer
    // object, two Location fields), is no API of ours either.
    const bool responded = connection.transfer->responded();
    std::optional<ServerReply> chainEnd;
    if (connection.askedBy == Contract::Redirect && response && response->status != tooManyRequests) {
        chainEnd = connection.chain->read(*response, connection.requested, m_pages);
        if (!chainEnd) {
            // Each step within the time the whole check has.
            CurlTransfer::Request next;
            next.url = connection.chain->next().toEncoded();
            next.timeout = std::max(std::chrono::milliseconds(1),
                                    serviceTimeout - std::chrono::milliseconds(connection.pending.sent.elapsed()));
            request(connection, next);
            sendWaiting();
            return;
        }
    }
    Pending pending = std::exchange(connection.pending, {});
    // Free again before done, which may start the next check at once.
    m_idle.append(&connection);
    if (chainEnd) {
        finish(pending, *chainEnd);
    } else if (response && response->status == tooManyRequests) {
        busy(std::move(pending), *response);
    } else if (connection.askedBy == Contract::Redirect) {
        cannotTell(pending.done, responded ? Failure::NoAnswer : Failure::NoReply, response.reason());
    } else if (responded) {
        const ServerReply reply = response ? ApiReply::read(*response, pending.entry, pending.ace)
                                           : ServerReply::noApi(response.reason());
        apiAnswered(std::move(pending), reply);
    } else {
        // Nothing learnt of the service: the next check need not wait for this one's fate.
        m_oneAtATime = false;
        cannotTell(pending.done, Failure::NoReply, response.reason());
    }
    sendWaiting();
}

void RemoteChecker::apiAnswered(Pending pending, const ServerReply& reply)
{
    if (reply.kind != ServerReply::Kind::NoApi) {
        if (m_contract == Contract::Unknown)
            m_contract = Contract::Api;
        finish(pending, reply);
        return;
    }
    // Once the service has answered through its API, anything else from it is no answer.
    if (m_contract == Contract::Api) {
        finish(pending, ServerReply::failed(reply.reason));
        return;
    }
    // A service without the API: this check and each one after it through the check address.
    m_contract = Contract::Redirect;
    m_waiting.push_front(std::move(pending));
}

void RemoteChecker::busy(Pending pending, const CurlTransfer::Response& response)
{
    // Those still under way were let in: no more go out at once from now on.
    m_allowed = std::clamp(underWay(), 1, m_allowed);
    const QByteArray asked = response.values("Retry-After").value(0);
    const std::chrono::seconds pause = std::clamp(
        HttpFields::retryAfter(asked, QDateTime::currentDateTimeUtc()).value_or(shortestPause), shortestPause,
        longestPause);
    const QDeadlineTimer until(pause);
    if (until.deadline() > m_quietUntil.deadline()) {
        m_quietUntil = until;
        m_quietReason = asked.isEmpty() ? QStringLiteral("HTTP 429")
                                        : QStringLiteral("HTTP 429 (Retry-After: %1)")
                                              .arg(AnswerReasons::oneLine(QString::fromLatin1(asked)));
    }
    if (mayWait(pending))
        m_waiting.push_front(std::move(pending));
    else
        cannotTell(pending.done, Failure::Busy, m_quietReason);
}

bool RemoteChecker::mayWait(const Pending& pending) const
{
    const qint64 waited = pending.sent.isValid() ? pending.sent.elapsed() : 0;
    return waited + m_quietUntil.remainingTime() <= serviceTimeout.count();
}

void RemoteChecker::finish(const Pending& pending, const ServerReply& reply)
{
    if (reply.kind == ServerReply::Kind::Answered)
        pending.done(reply.answer, reply.source, reply.reason, reply.details);
    else
        cannotTell(pending.done, Failure::NoAnswer, reply.reason);
}

void RemoteChecker::cannotTell(const Done& done, Failure failure, const QString& reason)
{
    report(failure, reason);
    done(Answer::Unknown, AnswerSource::None,
         AnswerReasons::oneLine(QStringLiteral("Prüfdienst %1: %2").arg(m_service.serverAddress(), reason)), {});
}

void RemoteChecker::report(Failure failure, const QString& reason)
{
    if (std::exchange(m_reported, true))
        return;
    const QString what = failure == Failure::NoReply ? QStringLiteral("antwortet nicht")
        : failure == Failure::NoAnswer               ? QStringLiteral("antwortet, aber nicht mit einem Ergebnis")
                                                     : QStringLiteral("lässt länger warten, als eine Prüfung Zeit hat");
    emit failed(QStringLiteral("Der Prüfdienst „%1“ %2: %3").arg(m_service.serverAddress(), what, reason));
}

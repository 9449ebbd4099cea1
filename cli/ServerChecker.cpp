#include "cli/ServerChecker.h"

#include "contract/AnswerReason.h"
#include "service/registry/DomainName.h"

using namespace std::chrono_literals;

namespace {

// The service gives up on a registry after seconds; a service that has not
// answered in a minute will not.
constexpr std::chrono::milliseconds serviceTimeout = 60s;
constexpr int found = 302;

} // namespace

ServerChecker::ServerChecker(const CheckAddress& service, int connections, QObject* parent)
    : QObject(parent), m_service(service)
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
}

ServerChecker::~ServerChecker() = default;

void ServerChecker::check(const QString& entry, const DomainName& name, Done done)
{
    // Nothing a registry could be asked about: the service would only say the same.
    if (const std::optional<Answer> rejection = name.rejection()) {
        done(*rejection, AnswerSource::None, QString(), {});
        return;
    }
    Q_ASSERT(!m_idle.isEmpty());
    Connection& connection = *m_idle.takeLast();
    connection.asked = QUrl(m_service.forEntry(entry));
    connection.done = std::move(done);
    // No redirect is followed: the one the service answers with is the answer.
    CurlTransfer::Request request;
    request.url = connection.asked.toEncoded();
    request.timeout = serviceTimeout;
    if (const Result<void> started = connection.transfer->start(request); !started) {
        m_idle.append(&connection);
        cannotTell(std::exchange(connection.done, {}), started.reason());
    }
}

void ServerChecker::answered(Connection& connection, const Result<CurlTransfer::Response>& response)
{
    const Done done = std::exchange(connection.done, {});
    // Free again before done, which may start the next check at once.
    m_idle.append(&connection);
    if (!response) {
        cannotTell(done, response.reason());
        return;
    }
    if (response->status != found) {
        cannotTell(done, QStringLiteral("Antwort %1 statt einer Weiterleitung").arg(response->status));
        return;
    }
    // As the service wrote it, not as libcurl resolved it: every part of it counts.
    const QByteArray location = response->values("Location").value(0);
    const std::optional<Answer> answer
        = m_service.answerAt(connection.asked.resolved(QUrl::fromEncoded(location, QUrl::StrictMode)));
    if (!answer) {
        cannotTell(done, QStringLiteral("Er leitet auf „%1“ weiter statt auf eine seiner Ergebnisseiten "
                                        "/avelin/SEITE.htm.")
                             .arg(QString::fromLatin1(location)));
        return;
    }
    const QByteArray source = response->values(AnswerSources::header.latin1()).value(0);
    const QByteArray reason = response->values(AnswerReasons::header.latin1()).value(0);
    done(*answer, AnswerSources::fromToken(source),
         *answer == Answer::Unknown ? AnswerReasons::fromHeader(reason) : QString(), {});
}

void ServerChecker::cannotTell(const Done& done, const QString& failure)
{
    report(failure);
    done(Answer::Unknown, AnswerSource::None,
         AnswerReasons::oneLine(QStringLiteral("Prüfdienst %1: %2").arg(m_service.serverAddress(), failure)), {});
}

void ServerChecker::report(const QString& reason)
{
    if (std::exchange(m_reported, true))
        return;
    emit failed(QStringLiteral("Der Prüfdienst „%1“ antwortet nicht: %2")
                    .arg(m_service.serverAddress(), reason));
}

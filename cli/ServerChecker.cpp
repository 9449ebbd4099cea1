#include "cli/ServerChecker.h"

#include "contract/AnswerReason.h"
#include "contract/ResultPage.h"
#include "service/registry/DomainName.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace std::chrono_literals;

namespace {

// The service gives up on a registry after seconds; a service that has not
// answered in a minute will not.
constexpr std::chrono::milliseconds serviceTimeout = 60s;
constexpr int found = 302;

int portOf(const QUrl& address)
{
    return address.port(address.scheme() == u"https" ? 443 : 80);
}

// Only the service's own answer: a redirect to one of its result pages, exactly
// its path, on the server asked. A server that is not ours may redirect anywhere,
// and an address that merely contains "free.htm" says nothing about the name.
std::optional<Answer> answerIn(const QUrl& asked, const QByteArray& location)
{
    const QUrl target = asked.resolved(QUrl::fromEncoded(location, QUrl::StrictMode));
    const bool sameOrigin = target.isValid() && target.scheme() == asked.scheme() && target.host() == asked.host()
        && portOf(target) == portOf(asked) && target.userInfo().isEmpty();
    if (!sameOrigin || target.hasQuery() || target.hasFragment())
        return std::nullopt;
    const QByteArray path = target.path(QUrl::FullyEncoded).toLatin1();
    for (const ResultPage& page : resultPages) {
        if (path == page.path())
            return page.answer;
    }
    return std::nullopt;
}

} // namespace

ServerChecker::ServerChecker(const CheckAddress& service, int connections, QObject* parent)
    : QObject(parent), m_service(service), m_connections(connections)
{
    for (int i = 0; i < connections; ++i)
        m_idle.append(new QNetworkAccessManager(this));
}

void ServerChecker::check(const QString& entry, const DomainName& name, Done done)
{
    // Nothing a registry could be asked about: the service would only say the same.
    if (const std::optional<Answer> rejection = name.rejection()) {
        done(*rejection, AnswerSource::None, QString(), {});
        return;
    }
    Q_ASSERT(!m_idle.isEmpty());
    QNetworkAccessManager* connection = m_idle.takeLast();
    const QUrl asked(m_service.forEntry(entry));
    QNetworkRequest request(asked);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(int(serviceTimeout.count()));
    QNetworkReply* reply = connection->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, connection, reply, asked, done = std::move(done)] {
        reply->deleteLater();
        // Free again before done, which may start the next check at once.
        m_idle.append(connection);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != found) {
            const QString failure = status == 0 ? reply->errorString()
                                                : QStringLiteral("Antwort %1 statt einer Weiterleitung").arg(status);
            report(failure);
            done(Answer::Unknown, AnswerSource::None,
                 AnswerReasons::oneLine(QStringLiteral("Prüfdienst %1: %2").arg(m_service.serverAddress(), failure)),
                 {});
            return;
        }
        const QByteArray location = reply->rawHeader(QByteArrayLiteral("Location"));
        const std::optional<Answer> answer = answerIn(asked, location);
        if (!answer) {
            const QString failure = QStringLiteral("Er leitet auf „%1“ weiter statt auf eine seiner Ergebnisseiten "
                                                   "/avelin/SEITE.htm.")
                                        .arg(QString::fromLatin1(location));
            report(failure);
            done(Answer::Unknown, AnswerSource::None,
                 AnswerReasons::oneLine(QStringLiteral("Prüfdienst %1: %2").arg(m_service.serverAddress(), failure)),
                 {});
            return;
        }
        done(*answer, AnswerSources::fromToken(reply->rawHeader(AnswerSources::header.latin1())),
             *answer == Answer::Unknown ? AnswerReasons::fromHeader(reply->rawHeader(AnswerReasons::header.latin1()))
                                        : QString(),
             {});
    });
}

void ServerChecker::report(const QString& reason)
{
    if (std::exchange(m_reported, true))
        return;
    emit failed(QStringLiteral("Der Prüfdienst „%1“ antwortet nicht: %2")
                    .arg(m_service.serverAddress(), reason));
}

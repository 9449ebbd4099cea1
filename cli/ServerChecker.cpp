#include "cli/ServerChecker.h"

#include "contract/AnswerReason.h"
#include "service/registry/DomainName.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace std::chrono_literals;

namespace {

// The service gives up on a registry after seconds; a service that has not
// answered in a minute will not.
constexpr std::chrono::milliseconds serviceTimeout = 60s;
constexpr int found = 302;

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
        const std::optional<Answer> answer =
            m_service.answerAt(asked.resolved(QUrl::fromEncoded(location, QUrl::StrictMode)));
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

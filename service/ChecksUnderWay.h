#pragma once

#include "service/registry/Registry.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

// The service's registry as every check asks it, the check address's, the API's and the
// page's alike, with the checks read and not yet answered. A service that stops answers
// each one: with its registry's answer while that comes in time, and after that all at
// once, so that no client is left with a closed connection and no access-log line.
class ChecksUnderWay : public Registry
{
public:
    explicit ChecksUnderWay(std::unique_ptr<Registry> registry);

    // done answers the check once: whatever comes after its first answer is dropped.
    // Once answerAll has come, at once with its answer, without the registry.
    void askWithDetails(const DomainName& name, const QHostAddress& client,
                        std::function<void(Answer, AnswerSource, const QString& reason,
                                           const RegistrationDetails& details)> done) override;
    std::optional<std::pair<Answer, AnswerSource>> answerAtOnce(const DomainName& name) const override;
    void lookAhead(const QStringList& upcoming) override;
    void dropLookAhead() override;
    void useRegistryData(std::shared_ptr<const RegistryData> data) override;

    int count() const { return int(m_open->size()); }
    // Every check still under way, and every one asked from now on, with this answer.
    void answerAll(Answer answer, AnswerSource source, const QString& reason);

private:
    using Done = std::function<void(Answer, AnswerSource, const QString& reason, const RegistrationDetails& details)>;
    using Open = std::map<quint64, Done>;
    struct Final
    {
        Answer answer;
        AnswerSource source;
        QString reason;
    };

    std::unique_ptr<Registry> m_registry;
    // Shared with each check's done, which may outlive this and then does nothing.
    std::shared_ptr<Open> m_open;
    quint64 m_next = 0;
    std::optional<Final> m_final;
};

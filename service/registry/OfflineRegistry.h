#pragma once

#include "core/Result.h"
#include "service/registry/Registry.h"

#include <QSet>
#include <QString>

#include <memory>

// A registry from a file, for demos, for use without Internet and for tests:
// the names listed are registered, every other valid name is free.
class OfflineRegistry : public Registry
{
public:
    // Fails, in German, when the file cannot be read or a line holds no valid name.
    static Result<std::unique_ptr<OfflineRegistry>> load(const QString& path);

    void askWithDetails(const DomainName& name, const QHostAddress& client,
                        std::function<void(Answer, AnswerSource, const QString&, const RegistrationDetails&)> done)
        override;
    std::optional<std::pair<Answer, AnswerSource>> answerAtOnce(const DomainName& name) const override;

private:
    explicit OfflineRegistry(QSet<QString> registered) : m_registered(std::move(registered)) {}

    QSet<QString> m_registered; // ACE names
};

#include "service/registry/OfflineRegistry.h"
#include "service/registry/DomainName.h"
#include "service/registry/RegistryData.h"
#include "service/registry/SuffixChoice.h"

#include <QFile>

Result<std::unique_ptr<OfflineRegistry>> OfflineRegistry::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return Failure{QStringLiteral("Die Registerdatei „%1“ kann nicht gelesen werden: %2")
                           .arg(path, file.errorString())};
    // Read to its end before it is split: atEnd() on a pipe (--registry <(...)) holds
    // before the writer has written, and an empty registry would make every name free.
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Failure{QStringLiteral("Die Registerdatei „%1“ kann nicht gelesen werden: %2")
                           .arg(path, file.errorString())};
    const SuffixChoice anySuffix = SuffixChoice::all(RegistryData::shipped());
    QSet<QString> registered;
    int lineNumber = 0;
    for (const QByteArray& bytes : content.split('\n')) {
        ++lineNumber;
        const QString line = QString::fromUtf8(bytes).trimmed();
        if (line.isEmpty())
            continue;
        // Read like a checked entry, so "Müller.de" here matches "müller.de" there; a
        // name under any suffix, whichever are answered for.
        const DomainName name(line, anySuffix);
        if (name.rejection())
            return Failure{QStringLiteral("Die Registerdatei „%1“ enthält in Zeile %2 keinen "
                                          "gültigen Domainnamen.")
                               .arg(path)
                               .arg(lineNumber)};
        registered.insert(name.ace());
    }
    return std::unique_ptr<OfflineRegistry>(new OfflineRegistry(std::move(registered)));
}

void OfflineRegistry::askWithDetails(
    const DomainName& name, const QHostAddress&,
    std::function<void(Answer, AnswerSource, const QString&, const RegistrationDetails&)> done)
{
    const auto [answer, source] = *answerAtOnce(name);
    done(answer, source, QString(), {});
}

std::optional<std::pair<Answer, AnswerSource>> OfflineRegistry::answerAtOnce(const DomainName& name) const
{
    return std::pair{m_registered.contains(name.ace()) ? Answer::Registered : Answer::Free, AnswerSource::File};
}

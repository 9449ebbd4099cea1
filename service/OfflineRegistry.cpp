/*
 * Answers from a file of domain names read once into a set: a listed name is Registered, one not
 * listed is Free. An invalid entry fails the whole load, since a skipped name would later be
 * reported as Free.
 */
#include "service/OfflineRegistry.h"
#include "service/DomainName.h"

#include <QFile>

std::unique_ptr<OfflineRegistry> OfflineRegistry::load(const QString& path, QString* errorText)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *errorText = QStringLiteral("Die Registerdatei „%1“ kann nicht gelesen werden: %2")
                         .arg(path, file.errorString());
        return nullptr;
    }
    QSet<QString> registered;
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty())
            continue;
        // Read like a checked entry, so "Müller.de" here matches "müller.de" there.
        const DomainName name(line);
        if (name.rejection()) {
            *errorText = QStringLiteral("Die Registerdatei „%1“ enthält in Zeile %2 keinen gültigen "
                                        "Domainnamen.")
                             .arg(path)
                             .arg(lineNumber);
            return nullptr;
        }
        registered.insert(name.ace());
    }
    return std::unique_ptr<OfflineRegistry>(new OfflineRegistry(std::move(registered)));
}

void OfflineRegistry::ask(const DomainName& name, std::function<void(Answer)> done)
{
    done(m_registered.contains(name.ace()) ? Answer::Registered : Answer::Free);
}

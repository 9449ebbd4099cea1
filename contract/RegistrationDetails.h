#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// What a registry's reply says of a registered name beyond the answer: who holds the
// registration for the holder, since and until when, and its status values. Each part
// is there only when the reply named it; most registries leave some out.
struct RegistrationDetails
{
    QString registrar;
    QDateTime registered; // UTC
    QDateTime expires;    // UTC
    // As the registry writes them, EPP's words in RDAP's spelling ("client transfer
    // prohibited"), each once, in the reply's order.
    QStringList statuses;

    bool isEmpty() const
    {
        return registrar.isEmpty() && !registered.isValid() && !expires.isValid() && statuses.isEmpty();
    }
    bool operator==(const RegistrationDetails&) const = default;
};

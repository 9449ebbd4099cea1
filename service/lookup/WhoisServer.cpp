#include "service/lookup/WhoisServer.h"
#include "service/lookup/WhoisReply.h"

#include <QTimeZone>

#include <algorithm>

using L = QLatin1StringView;

namespace {

// The fields of a registration record, as the registries in the table name them. A
// not-found text beside any of them is a reply that contradicts itself.
const QList<L> recordFields{
    L("Registry Domain ID"), L("Domain ID"), L("ROID"),
    L("Registrar"), L("Sponsoring Registrar"), L("Registrar IANA ID"),
    L("Creation Date"), L("Created On"), L("Created"), L("Registration Date"),
    L("Registry Expiry Date"), L("Registrar Registration Expiration Date"), L("Expiration Date"),
    L("Expiry Date"), L("Expires On"), L("Expires"),
    L("Name Server"), L("Nameserver"), L("Nserver"), L("Domain Status"), L("Status"),
};

// Beside a name, what only a registration record holds; a status, which a not-found
// reply may carry as well ("Status: free"), is none of them.
const QList<L> registrationFields{
    L("Registry Domain ID"), L("Domain ID"), L("ROID"),
    L("Registrar"), L("Sponsoring Registrar"), L("Registrar IANA ID"),
    L("Creation Date"), L("Created On"), L("Created"), L("Registration Date"), L("Registered"),
    L("Registry Expiry Date"), L("Expiration Date"), L("Expiry Date"), L("Expires On"), L("Expires"),
    L("Name Server"), L("Nameserver"), L("Nserver"),
};

// What servers say, in English, when they hold no record of a name.
const QList<L> denials{
    L("not found"), L("no match"), L("available"), L("is free"), L("no entries"), L("not registered"),
    L("no data"), L("no object"), L("does not exist"), L("nothing found"),
};

} // namespace

const WhoisServer& WhoisServer::unrecordedReading()
{
    static const WhoisServer reading{
        L(), L("%1\r\n"), {L("Domain Name"), L("Domain")}, {}, {L("Domain Name: %1"), L("Domain: %1")},
        {L("limit exceeded"), L("too many requests"), L("rate limit"), L("quota exceeded"), L("try again later")},
        {}, {}, true};
    return reading;
}

QByteArray WhoisServer::queryFor(const QString& name) const
{
    return QString(query).replace(QLatin1StringView("%1"), name).toLatin1();
}

WhoisServer::Reading WhoisServer::read(const QByteArray& reply, const QString& name) const
{
    const WhoisReply text(reply);
    const auto containsAny = [&text](const QList<L>& texts) {
        return std::any_of(texts.cbegin(), texts.cend(), [&text](L t) { return text.contains(t); });
    };
    if (containsAny(overDailyLimit))
        return Reading::OverDailyLimit;
    if (containsAny(throttled))
        return Reading::Throttled;
    const QStringList about = text.namesIn(nameFields);
    if (std::any_of(about.cbegin(), about.cend(), [&name](const QString& named) {
            return named.compare(name, Qt::CaseInsensitive) != 0;
        }))
        return Reading::Unclear;
    const auto says = [&text, &name](const QList<L>& patterns) {
        return std::any_of(patterns.cbegin(), patterns.cend(),
                           [&text, &name](L pattern) { return text.hasLines(pattern, name); });
    };
    const bool saysRegistered = says(registered);
    if (unrecorded)
        return saysRegistered && !containsAny(denials) && text.hasFieldBesides(registrationFields, registered, name)
            ? Reading::Registered
            : Reading::Unclear;
    const bool saysFree = says(free);
    // Whatever its name fields say: a "not found" beside a record is no evidence.
    if (saysFree && text.hasFieldBesides(recordFields, free, name))
        return Reading::Unclear;
    if (saysFree != saysRegistered)
        return saysFree ? Reading::Free : Reading::Registered;
    return Reading::Unclear;
}

std::chrono::milliseconds WhoisServer::restOfDay(const QDateTime& now) const
{
    const QTimeZone zone(dayZone.toByteArray());
    if (dayZone.isEmpty() || !zone.isValid())
        return std::chrono::hours(24);
    const QDateTime there = now.toTimeZone(zone);
    const QDateTime midnight(there.date().addDays(1), QTime(0, 0), zone);
    return std::chrono::milliseconds(there.msecsTo(midnight));
}

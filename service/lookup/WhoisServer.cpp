#include "service/lookup/WhoisServer.h"
#include "service/lookup/WhoisReply.h"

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

} // namespace

QByteArray WhoisServer::queryFor(const QString& name) const
{
    return QString(query).replace(QLatin1StringView("%1"), name).toLatin1();
}

WhoisServer::Reading WhoisServer::read(const QByteArray& reply, const QString& name) const
{
    const WhoisReply text(reply);
    if (std::any_of(throttled.cbegin(), throttled.cend(), [&text](L t) { return text.contains(t); }))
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
    const bool saysFree = says(free);
    const bool saysRegistered = says(registered);
    // Whatever its name fields say: a "not found" beside a record is no evidence.
    if (saysFree && text.hasFieldBesides(recordFields, free, name))
        return Reading::Unclear;
    if (saysFree != saysRegistered)
        return saysFree ? Reading::Free : Reading::Registered;
    return Reading::Unclear;
}

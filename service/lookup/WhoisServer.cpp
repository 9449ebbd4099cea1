/*
 * Builds the query for one server and sorts its reply into free, registered, throttled or unclear.
 * The tests run in a fixed order: throttling first, then the name the reply is about, and only
 * then the free and registered texts.
 */
#include "service/lookup/WhoisServer.h"
#include "service/lookup/WhoisReply.h"

#include <algorithm>

using L = QLatin1StringView;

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
    // A reply without any name field passes here, since some free replies name no domain.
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
    if (saysFree != saysRegistered)
        return saysFree ? Reading::Free : Reading::Registered;
    return Reading::Unclear;
}

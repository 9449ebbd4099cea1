#include "net/DnsDelegation.h"

#include <ares_nameser.h>

#include <algorithm>
#include <limits>

namespace {

QByteArrayView withoutFinalDot(QByteArrayView name)
{
    return name.endsWith('.') ? name.chopped(1) : name;
}

// The least TTL of the NS records for exactly name, or none without one. Records for
// any other name (a parent's NS beside a NODATA, a CNAME's target) say nothing of it.
std::optional<quint32> nsTtl(QByteArrayView name, const QList<DnsMessage::Record>& records)
{
    std::optional<quint32> least;
    for (const DnsMessage::Record& record : records) {
        if (record.type != ns_t_ns || record.recordClass != ns_c_in
            || withoutFinalDot(record.owner).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        least = std::min(least.value_or(std::numeric_limits<quint32>::max()), record.ttl);
    }
    return least;
}

QString rcodeText(int rcode)
{
    switch (rcode) {
    case ns_r_formerr:
        return QStringLiteral("FORMERR");
    case ns_r_servfail:
        return QStringLiteral("SERVFAIL");
    case ns_r_notimpl:
        return QStringLiteral("NOTIMP");
    case ns_r_refused:
        return QStringLiteral("REFUSED");
    default:
        return QStringLiteral("RCODE %1").arg(rcode);
    }
}

} // namespace

DnsDelegation DnsDelegation::fromReply(QByteArrayView name, const DnsMessage& reply)
{
    name = withoutFinalDot(name);
    DnsDelegation delegation;
    if (reply.rcode == ns_r_nxdomain) {
        delegation.evidence = Evidence::NotDelegated;
        delegation.replied = true;
        delegation.detail = QStringLiteral("NXDOMAIN");
        return delegation;
    }
    if (reply.rcode != ns_r_noerror) {
        delegation.detail = rcodeText(reply.rcode);
        return delegation;
    }
    delegation.replied = true;
    // A resolver answers; the parent zone's own servers refer to the child's.
    std::optional<quint32> ttl = nsTtl(name, reply.answers);
    delegation.detail = QStringLiteral("NS");
    if (!ttl) {
        ttl = nsTtl(name, reply.authority);
        delegation.detail = QStringLiteral("Verweis");
    }
    if (!ttl) {
        delegation.detail = QStringLiteral("NODATA");
        return delegation;
    }
    delegation.evidence = Evidence::Delegated;
    delegation.ttl = std::chrono::seconds(*ttl);
    return delegation;
}

DnsDelegation DnsDelegation::failed(QString detail)
{
    DnsDelegation delegation;
    delegation.detail = std::move(detail);
    return delegation;
}

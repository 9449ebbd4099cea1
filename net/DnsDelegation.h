#pragma once

#include "net/DnsMessage.h"

#include <QString>

#include <chrono>

// What DNS says about whether a name is delegated: its parent zone holds NS
// records for it, which only a registered name can have. Only "delegated" is
// evidence of registration; "not delegated" (NXDOMAIN) shows a name that does not
// exist in DNS, which a registered name without delegation does not either; so
// neither it nor anything else is evidence of a free name.
struct DnsDelegation
{
    enum class Evidence {
        Delegated,    // NS records for exactly the name, as an answer or a referral
        NotDelegated, // NXDOMAIN
        None,         // NODATA, SERVFAIL, no reply in time, a reply that does not read, ...
    };

    Evidence evidence = Evidence::None;
    // Delegated: the least TTL of the name's NS records, as long as the answer holds.
    std::chrono::seconds ttl{0};
    // The resolver replied NOERROR or NXDOMAIN: what it said is not going to change
    // on asking again at once, unlike a failure or no reply at all.
    bool replied = false;
    // What the reply was, for --probe and the log: "NS", "Verweis", "NXDOMAIN",
    // "NODATA", "SERVFAIL", "keine Antwort", ...
    QString detail;
    // The detail, or "-" where there is none.
    QString shownDetail() const { return detail.isEmpty() ? QStringLiteral("-") : detail; }

    // The reply to the question for name's NS records (name as asked: A-labels,
    // no final dot needed).
    static DnsDelegation fromReply(QByteArrayView name, const DnsMessage& reply);
    static DnsDelegation failed(QString detail);
};

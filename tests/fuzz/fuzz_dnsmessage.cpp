// What a resolver replies, whatever it is: the reading never reads past the reply,
// and only NS records for exactly the name asked make it delegated.
#include "net/DnsDelegation.h"
#include "net/DnsMessage.h"
#include "tests/fuzz/FuzzCheck.h"

#include <algorithm>

namespace {

bool namesIt(const DnsMessage::Record& record)
{
    return record.type == 2 && record.recordClass == 1
        && (record.owner.compare("example.de", Qt::CaseInsensitive) == 0
            || record.owner.compare("example.de.", Qt::CaseInsensitive) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<DnsMessage> message = DnsMessage::parse(bytes);
    if (!message)
        return 0;
    FUZZ_CHECK(message->rcode >= 0 && message->rcode <= 15);
    // A record takes eleven bytes at the least: a name of one (the root), ten fixed ones.
    FUZZ_CHECK((message->answers.size() + message->authority.size()) * 11 <= bytes.size());
    const DnsDelegation delegation = DnsDelegation::fromReply("EXAMPLE.de", *message);
    const bool hasNs = std::any_of(message->answers.cbegin(), message->answers.cend(), namesIt)
        || std::any_of(message->authority.cbegin(), message->authority.cend(), namesIt);
    FUZZ_CHECK((delegation.evidence == DnsDelegation::Evidence::Delegated) == (message->rcode == 0 && hasNs));
    FUZZ_CHECK((delegation.evidence == DnsDelegation::Evidence::NotDelegated) == (message->rcode == 3));
    return 0;
}

/*
 * Turns the raw bytes of a DNS reply into its response code and two record lists. One offset walks
 * the message from the fixed header through the questions to the answers and the authority
 * records; each step moves it on, so the sections can only be read in this order. The first part
 * that doesn't fit ends the parse without a result.
 */
#include "net/DnsMessage.h"

#include <ares.h>
#include <ares_dns.h>
#include <ares_nameser.h>

#include <limits>

namespace {

// Reads the name at offset, which c-ares follows through compression pointers,
// and moves offset past it.
std::optional<QByteArray> readName(QByteArrayView bytes, qsizetype& offset)
{
    const auto* message = reinterpret_cast<const unsigned char*>(bytes.data());
    char* name = nullptr;
    long length = 0;
    if (offset >= bytes.size()
        || ares_expand_name(message + offset, message, int(bytes.size()), &name, &length) != ARES_SUCCESS)
        return std::nullopt;
    // Copied first, since c-ares allocated the name and takes it back on the next line.
    QByteArray owner(name);
    ares_free_string(name);
    // The length is that of the encoded name, not of the expanded one: a lone compression pointer
    // counts 2 bytes, however long the name it stands for.
    offset += length;
    return owner;
}

// On false, records read so far stay in the list; parse() then drops the whole message.
bool readRecords(QByteArrayView bytes, qsizetype& offset, int count, QList<DnsMessage::Record>& into)
{
    const auto* message = reinterpret_cast<const unsigned char*>(bytes.data());
    for (int i = 0; i < count; ++i) {
        std::optional<QByteArray> owner = readName(bytes, offset);
        if (!owner || bytes.size() - offset < NS_RRFIXEDSZ)
            return false;
        const unsigned char* fixed = message + offset;
        // Skips the data by its stated length. After a question for example.org (12 + 13 + 4
        // bytes) the first record starts at 29; with a pointer as owner and 6 bytes of data it
        // ends at 29 + 2 + 10 + 6 = 47. Ending exactly at the message's end is allowed.
        offset += NS_RRFIXEDSZ + DNS_RR_LEN(fixed);
        if (offset > bytes.size())
            return false;
        into.append({std::move(*owner), DNS_RR_TYPE(fixed), DNS_RR_CLASS(fixed), quint32(DNS_RR_TTL(fixed))});
    }
    return true;
}

} // namespace

std::optional<DnsMessage> DnsMessage::parse(QByteArrayView bytes)
{
    // The upper bound keeps the cast to int in readName() exact.
    if (bytes.size() < NS_HFIXEDSZ || bytes.size() > std::numeric_limits<int>::max())
        return std::nullopt;
    const auto* header = reinterpret_cast<const unsigned char*>(bytes.data());
    DnsMessage message;
    message.rcode = DNS_HEADER_RCODE(header);
    qsizetype offset = NS_HFIXEDSZ;
    for (int i = 0; i < DNS_HEADER_QDCOUNT(header); ++i) {
        if (!readName(bytes, offset) || bytes.size() - offset < NS_QFIXEDSZ)
            return std::nullopt;
        offset += NS_QFIXEDSZ;
    }
    // The additional section is left unread: glue tells nothing about the delegation.
    if (!readRecords(bytes, offset, DNS_HEADER_ANCOUNT(header), message.answers)
        || !readRecords(bytes, offset, DNS_HEADER_NSCOUNT(header), message.authority))
        return std::nullopt;
    return message;
}

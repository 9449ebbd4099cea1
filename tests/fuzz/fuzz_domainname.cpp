// The service's reading of a check request: the query decoded, the entry validated.
#include "contract/CheckAddress.h"
#include "service/CheckServer.h"
#include "service/registry/DomainName.h"
#include "service/registry/SuffixChoice.h"
#include "service/http/HttpRequest.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QUrl>

#include <algorithm>

namespace {

// A request's URL as the HTTP server makes it from the request line.
QUrl requestUrl(const QByteArray& query)
{
    HttpRequest request;
    request.target = "/cgi-bin/avelin/avelin.cgi?" + query;
    return request.url();
}

bool isAceCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
}

bool sameVerdict(const DomainName& a, const DomainName& b)
{
    return a.rejection() == b.rejection() && a.ace() == b.ace() && a.suffix() == b.suffix();
}

// What an accepted name must be: the ACE form of one label under a supported
// suffix, which reads back as itself, also from its Unicode form.
void checkAccepted(const DomainName& name)
{
    if (name.rejection())
        return;
    const QString ace = name.ace();
    FUZZ_CHECK(std::all_of(ace.begin(), ace.end(), isAceCharacter));
    FUZZ_CHECK(ace.count(u'.') == 1 && ace.endsWith(u'.' + name.suffix()));
    FUZZ_CHECK(ace.size() <= 2 * DomainName::longestLabel + 1);
    FUZZ_CHECK(SuffixChoice::usual().offers(name.suffix(), name.tld()));
    FUZZ_CHECK(sameVerdict(DomainName(ace), name));
    FUZZ_CHECK(sameVerdict(DomainName(QUrl::fromAce(ace.toLatin1(), QUrl::IgnoreIDNWhitelist)), name));
}

const CheckAddress window = *CheckAddress::fromServerAddress(QStringLiteral("127.0.0.1"));

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // The bytes as the query of a request from anyone.
    checkAccepted(CheckServer::requestedName(requestUrl(bytes)));

    // The bytes as an entry the window sends: the service reads the very entry, or
    // refuses a value too long for any name.
    const QString entry = QString::fromUtf8(bytes);
    const QUrl sent(window.forEntry(entry));
    const DomainName received = CheckServer::requestedName(requestUrl(sent.query(QUrl::FullyEncoded).toUtf8()));
    const bool tooLong = QUrl::toPercentEncoding(entry).size() > CheckServer::longestQueryValue;
    FUZZ_CHECK(sameVerdict(received, tooLong ? DomainName(QStringView()) : DomainName(entry)));
    return 0;
}

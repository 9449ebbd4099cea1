// The check address the window navigates to, for any server setting and any entry.
#include "CheckService.h"
#include "FuzzCheck.h"
#include "ResultMarkers.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace {

// A setting that is refused leaves the window on a plain one.
CheckService serviceFor(const QString& setting)
{
    const std::optional<CheckService> service = CheckService::fromServerAddress(setting);
    if (!service)
        return *CheckService::fromServerAddress(QStringLiteral("127.0.0.1:8080"));
    // Normalised once, the server address reads back as itself.
    const std::optional<CheckService> again = CheckService::fromServerAddress(service->serverAddress());
    FUZZ_CHECK(again && again->serverAddress() == service->serverAddress());
    return *service;
}

// RFC 3986's unreserved characters and percent signs: all a query value encoded in
// full is made of.
bool isEncodedValueCharacter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-'
        || c == u'.' || c == u'_' || c == u'~' || c == u'%';
}

// Qt's percent-decoding turns a Unicode noncharacter into U+FFFD. No domain name
// holds one, and the service refuses such an entry either way (fuzz_domainname).
bool hasNoncharacter(const QString& text)
{
    const QList<uint> codePoints = text.toUcs4();
    return std::any_of(codePoints.begin(), codePoints.end(),
                       [](uint c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first line is the server setting, the rest the entry.
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype lineEnd = input.indexOf(u'\n');
    const CheckService service = serviceFor(lineEnd < 0 ? QString() : input.first(lineEnd));
    const QString entry = lineEnd < 0 ? input : input.sliced(lineEnd + 1);

    const QString address = service.checkAddress(entry);
    FUZZ_CHECK(address.startsWith(service.baseAddress()));
    const QStringView value = QStringView(address).sliced(service.baseAddress().size());
    FUZZ_CHECK(std::all_of(value.begin(), value.end(), isEncodedValueCharacter));

    const QUrl url(address, QUrl::StrictMode);
    FUZZ_CHECK(url.isValid() && url.scheme() == u"http" && !url.hasFragment());
    FUZZ_CHECK(url.authority(QUrl::FullyEncoded) == service.serverAddress());
    FUZZ_CHECK(url.path() == u"/cgi-bin/avelin/avelin.cgi");
    const QList<std::pair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    FUZZ_CHECK(items.size() == 1 && items[0].first == u"domain");
    FUZZ_CHECK(items[0].second == entry || hasNoncharacter(entry));

    // A result marker the run would find outside the query can only come from the
    // server setting, never from the entry.
    const QStringView beforeQuery = QStringView(address).first(address.indexOf(u'?'));
    const QString server = QStringLiteral("http://") + service.serverAddress();
    for (const ResultMarker& result : resultMarkers)
        FUZZ_CHECK(result.isIn(beforeQuery) == result.isIn(server));
    return 0;
}

// The check address the window navigates to, for any server setting and any entry.
#include "contract/CheckAddress.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace {

// A setting that is refused leaves the window on a plain one.
CheckAddress addressFor(const QString& setting)
{
    const Result<CheckAddress> address = CheckAddress::fromServerAddress(setting);
    if (!address)
        return *CheckAddress::fromServerAddress(QStringLiteral("127.0.0.1:8080"));
    // Normalised once, the server address reads back as itself.
    const Result<CheckAddress> again = CheckAddress::fromServerAddress(address->serverAddress());
    FUZZ_CHECK(again && again->serverAddress() == address->serverAddress());
    return *address;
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
    const CheckAddress checkAddress = addressFor(lineEnd < 0 ? QString() : input.first(lineEnd));
    const QString entry = lineEnd < 0 ? input : input.sliced(lineEnd + 1);

    const QString address = checkAddress.forEntry(entry);
    FUZZ_CHECK(address.startsWith(checkAddress.baseAddress()));
    const QStringView value = QStringView(address).sliced(checkAddress.baseAddress().size());
    FUZZ_CHECK(std::all_of(value.begin(), value.end(), isEncodedValueCharacter));

    const QUrl url(address, QUrl::StrictMode);
    FUZZ_CHECK(url.isValid() && url.scheme() == u"http" && !url.hasFragment());
    FUZZ_CHECK(url.authority(QUrl::FullyEncoded) == checkAddress.serverAddress());
    FUZZ_CHECK(url.path() == u"/cgi-bin/avelin/avelin.cgi");
    const QList<std::pair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    FUZZ_CHECK(items.size() == 1 && items[0].first == u"domain");
    FUZZ_CHECK(items[0].second == entry || hasNoncharacter(entry));

    // Whatever the entry, the check address itself is no answer: a server that does not
    // redirect cannot make it one.
    FUZZ_CHECK(!checkAddress.answerAt(url));
    return 0;
}

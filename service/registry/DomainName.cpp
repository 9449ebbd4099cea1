#include "service/registry/DomainName.h"
#include "service/registry/PublicSuffixList.h"
#include "service/registry/SuffixChoice.h"

#include <algorithm>

#include <QUrl>

namespace {

// An ACE label stands for the Unicode label it decodes to and must be that label's
// own ACE form: "xn--a" decodes to nothing, "xn--9" to "£", whose ACE form is
// "xn--9a". A registry knows no such name and would have it called free, though
// no one can register it.
bool isOwnAce(QStringView label)
{
    if (!label.startsWith(u"xn--"))
        return true;
    const QByteArray ace = label.toLatin1();
    // Decoded whatever the suffix: Qt shows Unicode only under suffixes it trusts.
    const QString unicode = QUrl::fromAce(ace, QUrl::IgnoreIDNWhitelist);
    return unicode != label && QUrl::toAce(unicode) == ace;
}

// Letters, digits and hyphens, no hyphen at either end; an ACE label
// ("xn--mller-kva") is one of these as well. Hyphens in the third and fourth place
// are kept for such prefixes (RFC 5891): registries refuse "ab--c" though no one
// holds it, so it would otherwise be called free.
bool isLabel(QStringView label)
{
    if (label.isEmpty() || label.size() > DomainName::longestLabel || label.startsWith(u'-')
        || label.endsWith(u'-'))
        return false;
    if (label.size() >= 4 && label.sliced(2, 2) == u"--" && !label.startsWith(u"xn--"))
        return false;
    for (const QChar c : label) {
        if (!(c >= u'a' && c <= u'z') && !(c >= u'0' && c <= u'9') && c != u'-')
            return false;
    }
    return isOwnAce(label);
}

} // namespace

DomainName::DomainName(QStringView entry, const SuffixChoice& offered)
{
    // toAce maps an internationalised name to its ACE form and refuses what no
    // host name can hold (blanks, "*", empty labels); it gives an empty text then.
    const QString ace = QString::fromLatin1(QUrl::toAce(entry.toString().toLower()));
    const QList<QStringView> labels = QStringView(ace).split(u'.');
    if (labels.size() < 2 || ace.size() > longestName || !std::all_of(labels.cbegin(), labels.cend(), isLabel)) {
        m_rejection = Answer::Syntax;
        return;
    }
    // One label under a public suffix: not a suffix itself (co.uk), which nobody can
    // register, nor a name below a registered one (www.beispiel.de), which its holder
    // hands out, not a registry.
    const QString suffix = ace.sliced(labels[0].size() + 1);
    const PublicSuffixList& list = PublicSuffixList::system();
    if (!list.isPublicSuffix(suffix) || list.isPublicSuffix(ace)) {
        m_rejection = Answer::Syntax;
        return;
    }
    const QString tld = labels.last().toString();
    if (!offered.offers(suffix, tld)) {
        m_rejection = Answer::UnsupportedSuffix;
        m_reason = offered.refusal(suffix);
        return;
    }
    m_ace = ace;
    m_suffix = suffix;
    m_tld = tld;
}

DomainName::DomainName(QStringView entry) : DomainName(entry, SuffixChoice::usual()) {}

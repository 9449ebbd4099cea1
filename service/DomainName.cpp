#include "DomainName.h"
#include "RegistryTable.h"

#include <QUrl>

namespace {

// Letters, digits and hyphens, no hyphen at either end; an ACE label
// ("xn--mller-kva") is one of these as well.
bool isLabel(QStringView label)
{
    if (label.isEmpty() || label.size() > DomainName::longestLabel || label.startsWith(u'-')
        || label.endsWith(u'-'))
        return false;
    for (const QChar c : label) {
        if (!(c >= u'a' && c <= u'z') && !(c >= u'0' && c <= u'9') && c != u'-')
            return false;
    }
    return true;
}

} // namespace

DomainName::DomainName(QStringView entry)
{
    // toAce maps an internationalised name to its ACE form and refuses what no
    // host name can hold (blanks, "*", empty labels); it gives an empty text then.
    const QString ace = QString::fromLatin1(QUrl::toAce(entry.toString().toLower()));
    const QList<QStringView> labels = QStringView(ace).split(u'.');
    if (labels.size() != 2 || !isLabel(labels[0]) || !isLabel(labels[1])) {
        m_rejection = Answer::Syntax;
        return;
    }
    if (!RegistryTable::find(labels[1])) {
        m_rejection = Answer::UnsupportedSuffix;
        return;
    }
    m_ace = ace;
    m_suffix = labels[1].toString();
}

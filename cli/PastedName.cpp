#include "cli/PastedName.h"

#include <QUrl>

namespace {

// "https://host/…", "http://host"; the host as the address names it, percent-decoding
// undone. Empty for anything else.
QString hostOfAddress(const QString& entry)
{
    if (!entry.startsWith(u"http://", Qt::CaseInsensitive) && !entry.startsWith(u"https://", Qt::CaseInsensitive))
        return {};
    const QUrl address(entry, QUrl::StrictMode);
    return address.isValid() ? address.host(QUrl::FullyDecoded) : QString();
}

QString withoutRootDot(const QString& text)
{
    return text.endsWith(u'.') && !text.endsWith(u"..") ? text.chopped(1) : text;
}

} // namespace

PastedName::PastedName(const QString& entry, const SuffixChoice& offered) : m_text(entry), m_name(entry, offered)
{
    if (const QString host = hostOfAddress(entry); !host.isEmpty()) {
        m_text = host;
        m_fromAddress = true;
    }
    m_text = withoutRootDot(m_text);
    if (m_text != entry)
        m_name = DomainName(m_text, offered);
    if (m_name.rejection() != Answer::Syntax)
        return;
    // A label too many, as in a web server's name: the name it stands under.
    const QStringList labels = m_text.split(u'.');
    for (qsizetype first = 1; first + 1 < labels.size(); ++first) {
        const QString under = labels.sliced(first).join(u'.');
        if (!DomainName(under, offered).rejection()) {
            m_hint = QStringLiteral("Ungültiger Domainname: meinten Sie %1?").arg(under);
            return;
        }
    }
}

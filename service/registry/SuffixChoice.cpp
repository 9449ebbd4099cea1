#include "service/registry/SuffixChoice.h"
#include "contract/SuffixRefusal.h"
#include "contract/Suffixes.h"
#include "service/registry/PublicSuffixList.h"
#include "service/registry/RegistryData.h"

#include <QUrl>


const SuffixChoice& SuffixChoice::usual()
{
    static const SuffixChoice ten = [] {
        SuffixChoice choice;
        choice.m_listed = Suffixes::all();
        choice.m_offered = QSet<QString>(choice.m_listed.cbegin(), choice.m_listed.cend());
        return choice;
    }();
    return ten;
}

SuffixChoice SuffixChoice::all(std::shared_ptr<const RegistryData> data)
{
    SuffixChoice choice;
    choice.m_data = std::move(data);
    choice.m_listed = Suffixes::all();
    return choice;
}

Result<SuffixChoice> SuffixChoice::parse(const QString& text, std::shared_ptr<const RegistryData> data)
{
    return ofItems(text.split(u',', Qt::SkipEmptyParts),
                   QStringLiteral("--suffixes erwartet „all“ oder Endungen, getrennt durch Kommas (etwa de,eu,co.uk)"),
                   std::move(data));
}

Result<SuffixChoice> SuffixChoice::named(const QStringList& suffixes, QStringView option,
                                         std::shared_ptr<const RegistryData> data)
{
    return ofItems(suffixes,
                   QStringLiteral("%1 erwartet „all“ oder Endungen, getrennt durch Leerzeichen (etwa eu ch co.uk)")
                       .arg(option),
                   std::move(data));
}

Result<SuffixChoice> SuffixChoice::ofItems(const QStringList& items, const QString& expected,
                                           std::shared_ptr<const RegistryData> data)
{
    if (items.size() == 1 && items.first().trimmed().compare(u"all", Qt::CaseInsensitive) == 0)
        return all(std::move(data));
    SuffixChoice choice;
    for (const QString& item : items) {
        QString suffix = item.trimmed().toLower();
        if (suffix.startsWith(u'.'))
            suffix.remove(0, 1);
        const QString ace = QString::fromLatin1(QUrl::toAce(suffix));
        const TldRecord* tld = ace.isEmpty() ? nullptr : data->find(ace.section(u'.', -1));
        if (!tld || tld->takesNoNames() || !PublicSuffixList::system().isPublicSuffix(ace))
            return Failure{QStringLiteral("%1; „%2“ ist keine Endung, unter der Namen vergeben werden.")
                               .arg(expected, item.trimmed())};
        if (!choice.m_offered.contains(ace)) {
            choice.m_listed.append(ace);
            choice.m_offered.insert(ace);
        }
    }
    if (choice.m_listed.isEmpty())
        return Failure{expected + QStringLiteral(", mindestens eine.")};
    return choice;
}

bool SuffixChoice::offers(const QString& suffix, const QString& tld) const
{
    if (!m_data)
        return m_offered.contains(suffix);
    const TldRecord* record = m_data->find(tld);
    return record && !record->takesNoNames();
}

QString SuffixChoice::refusal(const QString& suffix) const
{
    return SuffixRefusal::text(suffix, isAll() ? QStringList() : m_listed);
}

QByteArray SuffixChoice::refusalPage() const
{
    return SuffixRefusal::page(isAll() ? QStringList() : m_listed);
}

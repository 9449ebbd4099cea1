#include "contract/SuffixRefusal.h"
#include "contract/ResultPage.h"
#include "contract/Suffixes.h"

#include <QSet>
#include <QUrl>

#include <array>

namespace {

const QString refused = QStringLiteral("Ungültiger Domainsuffix");

bool isTheTen(const QStringList& offered)
{
    const QStringList& ten = Suffixes::all();
    return QSet<QString>(offered.cbegin(), offered.cend()) == QSet<QString>(ten.cbegin(), ten.cend());
}

// As people write it: "рф", not "xn--p1ai".
QString shown(const QString& ace)
{
    return QUrl::fromAce(ace.toLatin1(), QUrl::IgnoreIDNWhitelist);
}

// "nur DE/EU", as the window's words name its ten.
QString onlyThese(const QStringList& offered)
{
    QStringList names;
    for (const QString& suffix : offered)
        names.append(shown(suffix).toUpper());
    return QStringLiteral("nur ") + names.join(u'/');
}

QString inWords(qsizetype count)
{
    static const std::array<const char16_t*, 9> words{u"zwei", u"drei", u"vier", u"fünf", u"sechs",
                                                       u"sieben", u"acht", u"neun", u"zehn"};
    return count >= 2 && count <= 10 ? QString::fromUtf16(words[std::size_t(count - 2)]) : QString::number(count);
}

} // namespace

namespace SuffixRefusal {

QString text(const QString& suffix, const QStringList& offered)
{
    const ResultPage& typ = ResultPage::of(Answer::UnsupportedSuffix);
    if (isTheTen(offered))
        return QString::fromUtf16(typ.heading);
    if (!offered.isEmpty() && offered.size() <= mostNamed)
        return QStringLiteral("%1 (%2)").arg(refused, onlyThese(offered));
    return QStringLiteral("%1 (.%2 wird nicht geprüft)").arg(refused, shown(suffix));
}

QByteArray page(const QStringList& offered)
{
    const ResultPage& typ = ResultPage::of(Answer::UnsupportedSuffix);
    if (isTheTen(offered))
        return typ.html();
    if (offered.isEmpty())
        return ResultPage::html(refused, QStringLiteral("Geprüft werden Namen unter jeder Endung, für die eine "
                                                        "Registrierungsstelle bekannt ist; die Endung dieses "
                                                        "Namens gehört nicht dazu."));
    if (offered.size() == 1)
        return ResultPage::html(text(QString(), offered),
                                QStringLiteral("Geprüft werden nur Namen unter dieser Endung."));
    if (offered.size() <= mostNamed)
        return ResultPage::html(text(QString(), offered), QStringLiteral("Geprüft werden nur Namen unter diesen "
                                                                         "%1 Endungen.")
                                                              .arg(inWords(offered.size())));
    QStringList names;
    for (const QString& suffix : offered)
        names.append(u'.' + shown(suffix));
    return ResultPage::html(refused, QStringLiteral("Geprüft werden nur Namen unter diesen %1 Endungen: %2.")
                                         .arg(QString::number(offered.size()), names.join(QStringLiteral(", "))));
}

} // namespace SuffixRefusal

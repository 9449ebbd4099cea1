#include "cli/ResultFormat.h"

#include "contract/AnswerJson.h"
#include "contract/ResultPage.h"

namespace {

// RFC 4180, and what OWASP advises against CSV injection: a field that a spreadsheet
// would take for a formula gets a leading apostrophe, which it shows as text.
QString csvField(QString field)
{
    // The apostrophe goes in before the test for quoting, so a field can get both: -a,b becomes
    // '-a,b and then "'-a,b".
    static const QString formulaStart = QStringLiteral("=+-@\t\r");
    if (!field.isEmpty() && formulaStart.contains(field.front()))
        field.prepend(u'\'');
    if (!field.contains(u',') && !field.contains(u'"') && !field.contains(u'\n') && !field.contains(u'\r'))
        return field;
    return u'"' + field.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString sourceToken(AnswerSource source)
{
    return source == AnswerSource::None ? QString() : QString(AnswerSources::token(source));
}

QString timeOrEmpty(const QDateTime& at)
{
    return at.isValid() ? QString::fromLatin1(AnswerJson::time(at)) : QString();
}

} // namespace

std::optional<ResultFormat::Kind> ResultFormat::named(QStringView name)
{
    if (name == u"text")
        return Kind::Text;
    if (name == u"csv")
        return Kind::Csv;
    if (name == u"json")
        return Kind::Json;
    return std::nullopt;
}

QString ResultFormat::windowText(Answer answer, const QString& reason)
{
    if (answer == Answer::Unknown)
        return QString::fromUtf16(failedCheckText);
    if (answer == Answer::Syntax && !reason.isEmpty())
        return reason;
    return ResultPage::wordsFor(answer, reason);
}

QByteArray ResultFormat::header() const
{
    return m_kind == Kind::Csv
        ? QByteArrayLiteral("name,ace,answer,source,ms,reason,registrar,registered,expires,status\r\n")
        : QByteArray();
}

void ResultFormat::expect(const QString& entry)
{
    // Longer than names ever are (a line of prose, a long address): not a width for all.
    if (entry.size() <= widestColumn)
        m_nameWidth = std::max(m_nameWidth, entry.size());
}

QByteArray ResultFormat::line(const AnswerRecord& result) const
{
    // The entry as it was read: the user must recognise it, and an entry that is
    // no name has nothing else.
    switch (m_kind) {
    case Kind::Text: {
        const QString answer = windowText(result.answer, result.reason);
        return (result.name.leftJustified(m_nameWidth) + QStringLiteral("  ") + answer + u'\n').toUtf8();
    }
    case Kind::Csv: {
        const RegistrationDetails& details = result.details;
        QStringList fields;
        for (const QString& field : {result.name, result.ace, QString(AnswerJson::word(result.answer)),
                                     sourceToken(result.source), QString::number(result.took.count()),
                                     result.reason, details.registrar, timeOrEmpty(details.registered),
                                     timeOrEmpty(details.expires), details.statuses.join(QStringLiteral(", "))})
            fields.append(csvField(field));
        return (fields.join(u',') + QStringLiteral("\r\n")).toUtf8();
    }
    case Kind::Json:
        break;
    }
    return AnswerJson::object(result) + '\n';
}

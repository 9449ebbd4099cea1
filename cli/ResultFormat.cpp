#include "cli/ResultFormat.h"

#include "contract/ResultPage.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString quotedForCsv(const QString& field)
{
    if (!field.contains(u',') && !field.contains(u'"') && !field.contains(u'\n') && !field.contains(u'\r'))
        return field;
    return u'"' + QString(field).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString sourceToken(AnswerSource source)
{
    return source == AnswerSource::None ? QString() : QString(AnswerSources::token(source));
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

QLatin1StringView ResultFormat::token(Answer answer)
{
    switch (answer) {
    case Answer::Syntax:
        return QLatin1StringView("invalid");
    case Answer::UnsupportedSuffix:
        return QLatin1StringView("unsupported");
    case Answer::Free:
        return QLatin1StringView("free");
    case Answer::Registered:
        return QLatin1StringView("registered");
    case Answer::Unknown:
        break;
    }
    return QLatin1StringView("unknown");
}

QString ResultFormat::windowText(Answer answer)
{
    const ResultPage& page = ResultPage::of(answer);
    return QString::fromUtf16(page.hasMarker() ? page.heading : failedCheckText);
}

QByteArray ResultFormat::header() const
{
    return m_kind == Kind::Csv ? QByteArrayLiteral("name,ace,answer,source,ms,reason\n") : QByteArray();
}

void ResultFormat::expect(const QString& entry)
{
    m_nameWidth = std::max(m_nameWidth, entry.size());
}

QByteArray ResultFormat::line(const CheckResult& result) const
{
    // The entry as it was read: the user must recognise it, and an entry that is
    // no name has nothing else.
    switch (m_kind) {
    case Kind::Text:
        return (result.entry.leftJustified(m_nameWidth) + QStringLiteral("  ") + windowText(result.answer)
                + u'\n')
            .toUtf8();
    case Kind::Csv:
        return (QStringList{quotedForCsv(result.entry), result.ace, token(result.answer),
                            sourceToken(result.source), QString::number(result.took.count()),
                            quotedForCsv(result.reason)}
                    .join(u',')
                + u'\n')
            .toUtf8();
    case Kind::Json:
        break;
    }
    const QJsonObject object{
        {QStringLiteral("name"), result.entry},
        {QStringLiteral("ace"), result.ace.isEmpty() ? QJsonValue() : QJsonValue(result.ace)},
        {QStringLiteral("answer"), QString(token(result.answer))},
        {QStringLiteral("source"),
         result.source == AnswerSource::None ? QJsonValue() : QJsonValue(sourceToken(result.source))},
        {QStringLiteral("ms"), qint64(result.took.count())},
        {QStringLiteral("reason"), result.reason},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

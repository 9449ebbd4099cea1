#include "cli/ResultFormat.h"

#include "contract/ResultPage.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// RFC 4180, and what OWASP advises against CSV injection: a field that a spreadsheet
// would take for a formula gets a leading apostrophe, which it shows as text.
QString csvField(QString field)
{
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

QJsonValue stringOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

// QJsonObject sorts its keys; the documented order is kept by writing the object here and
// only each value with Qt.
QByteArray jsonObject(std::initializer_list<std::pair<QLatin1StringView, QJsonValue>> members)
{
    QByteArray object = "{";
    for (const auto& [key, value] : members) {
        if (object.size() > 1)
            object += ',';
        const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        object += '"' + QByteArray(key.data(), key.size()) + "\":" + array.sliced(1, array.size() - 2);
    }
    return object + '}';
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
    return m_kind == Kind::Csv ? QByteArrayLiteral("name,ace,answer,source,ms,reason\r\n") : QByteArray();
}

void ResultFormat::expect(const QString& entry)
{
    // Longer than names ever are (a line of prose, a long address): not a width for all.
    if (entry.size() <= widestColumn)
        m_nameWidth = std::max(m_nameWidth, entry.size());
}

QByteArray ResultFormat::line(const CheckResult& result) const
{
    // The entry as it was read: the user must recognise it, and an entry that is
    // no name has nothing else.
    switch (m_kind) {
    case Kind::Text: {
        // What is wrong with a name, where that is known, says more than the window's words.
        const QString answer = result.answer == Answer::Syntax && !result.reason.isEmpty()
            ? result.reason
            : windowText(result.answer);
        return (result.entry.leftJustified(m_nameWidth) + QStringLiteral("  ") + answer + u'\n').toUtf8();
    }
    case Kind::Csv: {
        QStringList fields;
        for (const QString& field : {result.entry, result.ace, QString(token(result.answer)),
                                     sourceToken(result.source), QString::number(result.took.count()),
                                     result.reason})
            fields.append(csvField(field));
        return (fields.join(u',') + QStringLiteral("\r\n")).toUtf8();
    }
    case Kind::Json:
        break;
    }
    return jsonObject({
               {QLatin1StringView("name"), result.entry},
               {QLatin1StringView("ace"), stringOrNull(result.ace)},
               {QLatin1StringView("answer"), QString(token(result.answer))},
               {QLatin1StringView("source"), stringOrNull(sourceToken(result.source))},
               {QLatin1StringView("ms"), qint64(result.took.count())},
               {QLatin1StringView("reason"), stringOrNull(result.reason)},
           })
        + '\n';
}

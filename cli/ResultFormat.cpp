#include "cli/ResultFormat.h"

#include "contract/ResultPage.h"

#include <QStringList>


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

void appendEscape(QByteArray& json, char16_t c)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    json += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        json += hexDigits[(c >> shift) & 0xf];
}

// A JSON string as Qt writes it (a lone surrogate escaped), built here: a
// QJsonDocument for each value cost four times the whole csv line.
void appendJsonString(QByteArray& json, const QString& text)
{
    json += '"';
    const qsizetype size = text.size();
    const QChar* const chars = text.constData();
    // Runs of other characters go to UTF-8 whole.
    qsizetype run = 0;
    const auto endRun = [&](qsizetype at) {
        if (at > run)
            json += QStringView(chars + run, at - run).toUtf8();
        run = at + 1;
    };
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = chars[i].unicode();
        if (c >= 0x20 && c != u'"' && c != u'\\' && !QChar::isSurrogate(c))
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < size && chars[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        endRun(i);
        switch (c) {
        case u'"':
            json += "\\\"";
            break;
        case u'\\':
            json += "\\\\";
            break;
        case u'\b':
            json += "\\b";
            break;
        case u'\f':
            json += "\\f";
            break;
        case u'\n':
            json += "\\n";
            break;
        case u'\r':
            json += "\\r";
            break;
        case u'\t':
            json += "\\t";
            break;
        default:
            appendEscape(json, c);
        }
    }
    endRun(size);
    json += '"';
}

// One member of an object after the first; null for an empty text.
void appendMember(QByteArray& json, QLatin1StringView key, const QString& text)
{
    json += ",\"";
    json += QByteArrayView(key.data(), key.size());
    json += "\":";
    if (text.isEmpty())
        json += "null";
    else
        appendJsonString(json, text);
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
    // The keys in the documented order, which QJsonObject would sort.
    QByteArray json = "{\"name\":";
    appendJsonString(json, result.entry);
    appendMember(json, QLatin1StringView("ace"), result.ace);
    appendMember(json, QLatin1StringView("answer"), QString(token(result.answer)));
    appendMember(json, QLatin1StringView("source"), sourceToken(result.source));
    json += ",\"ms\":" + QByteArray::number(qint64(result.took.count()));
    appendMember(json, QLatin1StringView("reason"), result.reason);
    return json + "}\n";
}

/*
 * Writes an answer record as one JSON object and reads such an object back. Writing appends the
 * members by hand: opened builds the part that object and apiObject share, and each adds its own
 * ending. Reading goes through Qt's parser and takes all or nothing: one required member missing
 * or of the wrong type, and there is no record. Both directions use one table of answer words and
 * one rule for members that may be null: empty is written as null, and null is read as empty.
 */
#include "contract/AnswerJson.h"
#include "contract/ResultPage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// word uses the number of the answer as an index, so the rows have to stand in the order of the
// enum: Free is 2 and finds "free". A new answer needs its row at the same position and a larger
// array size.
constexpr std::array<std::pair<Answer, QLatin1StringView>, 5> words{{
    {Answer::Syntax, QLatin1StringView("invalid")},
    {Answer::UnsupportedSuffix, QLatin1StringView("unsupported")},
    {Answer::Free, QLatin1StringView("free")},
    {Answer::Registered, QLatin1StringView("registered")},
    {Answer::Unknown, QLatin1StringView("unknown")},
}};

QByteArrayView bytesOf(QLatin1StringView text)
{
    return QByteArrayView(text.data(), text.size());
}

// Writes one UTF-16 unit as four hex digits, the highest first: for 0x1f the shifts 12, 8, 4 and 0
// give 0, 0, 1 and f.
void appendEscape(QByteArray& json, char16_t c)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    json += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        json += hexDigits[(c >> shift) & 0xf];
}

// A JSON string as Qt writes it (a lone surrogate escaped), built here: a
// QJsonDocument for each value cost four times the whole csv line.
void appendString(QByteArray& json, const QString& text)
{
    json += '"';
    const qsizetype size = text.size();
    const QChar* const chars = text.constData();
    // Runs of other characters go to UTF-8 whole.
    qsizetype run = 0;
    // Writes what is pending before at and starts the next run behind it; the character at that
    // position is left to the caller. In a"b the quote at 1 writes a and sets run to 2, and the
    // last call, at 3, writes b.
    const auto endRun = [&](qsizetype at) {
        if (at > run)
            json += QStringView(chars + run, at - run).toUtf8();
        run = at + 1;
    };
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = chars[i].unicode();
        if (c >= 0x20 && c != u'"' && c != u'\\' && !QChar::isSurrogate(c))
            continue;
        // A whole pair stays in the run: i steps over its low half, which would otherwise be met
        // alone and escaped.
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
            // Left for here are control characters without a short form and surrogates without a
            // partner, which UTF-8 cannot express.
            appendEscape(json, c);
        }
    }
    // The rest after the last escaped character; for a text without any, this one call writes it
    // all.
    endRun(size);
    json += '"';
}

void appendStringOrNull(QByteArray& out, const QString& text)
{
    if (text.isEmpty())
        out += "null";
    else
        appendString(out, text);
}

void appendTimeOrNull(QByteArray& out, const QDateTime& at)
{
    if (at.isValid())
        out += '"' + AnswerJson::time(at) + '"';
    else
        out += "null";
}

void appendDetails(QByteArray& out, const RegistrationDetails& details)
{
    // Null stands for no details at all; as soon as one is known, the object has its four members,
    // the unknown ones null and the status list possibly empty.
    if (details.isEmpty()) {
        out += "null";
        return;
    }
    out += "{\"registrar\":";
    appendStringOrNull(out, details.registrar);
    out += ",\"registered\":";
    appendTimeOrNull(out, details.registered);
    out += ",\"expires\":";
    appendTimeOrNull(out, details.expires);
    out += ",\"status\":[";
    for (qsizetype i = 0; i < details.statuses.size(); ++i) {
        if (i > 0)
            out += ',';
        appendString(out, details.statuses[i]);
    }
    out += "]}";
}

// The members both objects have, without the closing brace.
QByteArray opened(const AnswerRecord& record)
{
    QByteArray out;
    out.reserve(160);
    out += "{\"name\":";
    appendString(out, record.name);
    out += ",\"ace\":";
    appendStringOrNull(out, record.ace);
    out += ",\"answer\":\"";
    out += bytesOf(AnswerJson::word(record.answer));
    out += "\",\"source\":";
    if (record.source == AnswerSource::None) {
        out += "null";
    } else {
        out += '"';
        out += bytesOf(AnswerSources::token(record.source));
        out += '"';
    }
    out += ",\"ms\":";
    out += QByteArray::number(qint64(record.took.count()));
    out += ",\"reason\":";
    appendStringOrNull(out, record.reason);
    out += ",\"details\":";
    appendDetails(out, record.details);
    return out;
}

// Null where the member may be null; none when it is of another type or missing.
std::optional<QString> stringOrNull(const QJsonObject& object, QLatin1StringView key)
{
    // A missing key gives an undefined value, neither null nor a string, so it fails like a wrong
    // type. An empty string comes back looking like null, as callers only test isEmpty.
    const QJsonValue value = object.value(key);
    if (value.isNull())
        return QString();
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<QDateTime> timeOrNull(const QJsonObject& object, QLatin1StringView key)
{
    const std::optional<QString> text = stringOrNull(object, key);
    if (!text)
        return std::nullopt;
    if (text->isEmpty())
        return QDateTime();
    // An offset in the text is taken into account: 23:31:05+01:00 is returned as 22:31:05 in UTC.
    // Text that is no time makes the read fail and does not pass for an unknown time.
    QDateTime at = QDateTime::fromString(*text, Qt::ISODate);
    if (!at.isValid())
        return std::nullopt;
    return at.toUTC();
}

std::optional<RegistrationDetails> detailsOf(const QJsonValue& value)
{
    if (value.isNull())
        return RegistrationDetails();
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<QString> registrar = stringOrNull(object, QLatin1StringView("registrar"));
    const std::optional<QDateTime> registered = timeOrNull(object, QLatin1StringView("registered"));
    const std::optional<QDateTime> expires = timeOrNull(object, QLatin1StringView("expires"));
    const QJsonValue status = object.value(QLatin1StringView("status"));
    // Inside an object each of the four members has to be there; status must be an array, as null
    // is not accepted for it.
    if (!registrar || !registered || !expires || !status.isArray())
        return std::nullopt;
    RegistrationDetails details{*registrar, *registered, *expires, {}};
    for (const QJsonValue& one : status.toArray()) {
        if (!one.isString())
            return std::nullopt;
        details.statuses.append(one.toString());
    }
    return details;
}

} // namespace

namespace AnswerJson {

QLatin1StringView word(Answer answer)
{
    return words[static_cast<std::size_t>(answer)].second;
}

std::optional<Answer> answerOf(QStringView word)
{
    for (const auto& [answer, text] : words) {
        if (word == text)
            return answer;
    }
    return std::nullopt;
}

QByteArray object(const AnswerRecord& record)
{
    return opened(record) + '}';
}

QByteArray apiObject(const AnswerRecord& record, const QDateTime& checked)
{
    QByteArray out = opened(record);
    out += ",\"checked\":\"" + time(checked) + "\",\"text\":";
    appendString(out, ResultPage::wordsFor(record.answer, record.reason));
    return out + '}';
}

std::optional<AnswerRecord> read(QByteArrayView json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue name = object.value(QLatin1StringView("name"));
    const std::optional<QString> ace = stringOrNull(object, QLatin1StringView("ace"));
    // A missing answer or one that is no string turns into an empty string here, which matches
    // none of the words and so fails the check below.
    const std::optional<Answer> answer = answerOf(object.value(QLatin1StringView("answer")).toString());
    const std::optional<QString> source = stringOrNull(object, QLatin1StringView("source"));
    const QJsonValue ms = object.value(QLatin1StringView("ms"));
    const std::optional<QString> reason = stringOrNull(object, QLatin1StringView("reason"));
    const std::optional<RegistrationDetails> details = detailsOf(object.value(QLatin1StringView("details")));
    // Every optional is tested here, before it is dereferenced below. A negative ms is refused; a
    // fraction is cut, 212.9 to 212.
    if (!name.isString() || !ace || !answer || !source || !ms.isDouble() || ms.toDouble() < 0 || !reason || !details)
        return std::nullopt;
    const AnswerSource from = AnswerSources::fromToken(source->toLatin1());
    // "none" is no source the object writes: null stands for it.
    if (!source->isEmpty() && from == AnswerSource::None)
        return std::nullopt;
    return AnswerRecord{name.toString(), *ace, *answer, from, std::chrono::milliseconds(qint64(ms.toDouble())),
                        *reason, *details};
}

QByteArray time(const QDateTime& at)
{
    // Converted to UTC first, which makes ISODate end the text in Z. Milliseconds are dropped, so
    // a time read back can lie up to a second before the one written.
    return at.toUTC().toString(Qt::ISODate).toLatin1();
}

} // namespace AnswerJson

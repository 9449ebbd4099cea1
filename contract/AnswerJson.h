#pragma once

#include "contract/AnswerRecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QLatin1StringView>

#include <optional>

// An answer as one JSON object, in the members' documented order, with English keys
// and answer words that stay the same from version to version:
//   {"name":"müller.de","ace":"xn--mller-kva.de","answer":"registered","source":"rdap",
//    "ms":212,"reason":null,"details":{"registrar":"…","registered":"1998-03-01T00:00:00Z",
//    "expires":null,"status":["active"]}}
// avelin-check writes it as it is, one a line; the API adds "checked" and "text".
namespace AnswerJson {

// "free", "registered", "invalid", "unsupported", "unknown".
QLatin1StringView word(Answer answer);
std::optional<Answer> answerOf(QStringView word);

QByteArray object(const AnswerRecord& record);
// With "checked" (when the service answered, RFC 3339 in UTC) and "text" (the window's
// words for the answer, ResultPage::wordsFor) after the others.
QByteArray apiObject(const AnswerRecord& record, const QDateTime& checked);
// What apiObject wrote, or object; none for anything that is not such an object, with
// every member there and of its type, its answer and source one of the words.
std::optional<AnswerRecord> read(QByteArrayView json);

// RFC 3339 in UTC, to the second: "2026-12-18T22:31:05Z".
QByteArray time(const QDateTime& at);

} // namespace AnswerJson

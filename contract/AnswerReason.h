#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>

// Why the service could not tell, beside its answer: the redirect to the result page
// for Unknown carries it in this header, and avelin-check shows it; so does the one to
// typ.htm, with the suffixes on offer. The window reads no header.
namespace AnswerReasons {

inline constexpr QLatin1StringView header{"X-Avelin-Reason"};

// The reason as a header value: UTF-8, percent-encoded down to printable ASCII
// without "%" of its own, so that no reason can end the header or add another.
QByteArray toHeader(const QString& reason);
// Back to the text, made one line: what a client prints stays one line, whoever
// wrote the header.
QString fromHeader(QByteArrayView value);
// Each control character (line ends among them) a blank, the ends trimmed.
QString oneLine(QString text);
// What a server wrote, as a part of a reason of ours: one line, and short.
QString excerpt(const QString& text);

} // namespace AnswerReasons

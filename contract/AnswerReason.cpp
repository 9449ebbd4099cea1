#include "contract/AnswerReason.h"

namespace {

// Left as they are, for a header a person can still read; everything else beyond
// letters, digits and "-._~" is encoded.
const QByteArray readable = QByteArrayLiteral(" !\"#$&'()*+,/:;<=>?@[]^`{|}");

} // namespace

namespace AnswerReasons {

QByteArray toHeader(const QString& reason)
{
    // Blanks at either end would be dropped as the header is read (RFC 9110 5.5).
    return reason.trimmed().toUtf8().toPercentEncoding(readable);
}

QString fromHeader(QByteArrayView value)
{
    return oneLine(QString::fromUtf8(QByteArray::fromPercentEncoding(value.toByteArray())));
}

QString oneLine(QString text)
{
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    return text.trimmed();
}

QString excerpt(const QString& text)
{
    constexpr qsizetype longest = 100;
    return oneLine(text.size() > longest ? text.left(longest) + u'…' : text);
}

} // namespace AnswerReasons

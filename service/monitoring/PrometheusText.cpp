/*
 * Builds the metrics page as one growing byte array. family() writes the two header lines and
 * sample() one line below them; nothing checks the order, so the caller has to finish one family
 * before it opens the next. Names are written as given; only help and label values are escaped.
 */
#include "service/monitoring/PrometheusText.h"

#include <QLocale>

#include <cmath>

namespace {

// A label value escapes the backslash, the double quote and the line end; help text
// only the backslash and the line end.
QByteArray escaped(QByteArrayView text, bool quoted)
{
    QByteArray out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\\')
            out.append("\\\\");
        else if (c == '\n')
            out.append("\\n");
        else if (c == '"' && quoted)
            out.append("\\\"");
        else
            out.append(c);
    }
    return out;
}

QByteArray number(double value)
{
    // The format spells these +Inf, -Inf and NaN, which is not how Qt would print them.
    if (std::isinf(value))
        return value > 0 ? QByteArrayLiteral("+Inf") : QByteArrayLiteral("-Inf");
    if (std::isnan(value))
        return QByteArrayLiteral("NaN");
    // Counts stay whole numbers, as a reader expects them.
    if (value == std::floor(value) && std::abs(value) < 1e15)
        return QByteArray::number(qint64(value));
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

void PrometheusText::family(QByteArrayView name, Type type, QByteArrayView help)
{
    // Indexed by the value of Type, so the order here must match the enum's.
    static constexpr const char* types[] = {"counter", "gauge", "histogram"};
    m_text.append("# HELP ").append(name).append(' ').append(escaped(help, false)).append('\n');
    m_text.append("# TYPE ").append(name).append(' ').append(types[int(type)]).append('\n');
}

void PrometheusText::sample(QByteArrayView name, const Labels& labels, double value)
{
    m_text.append(name);
    // Without labels the braces are left out as well: "name 5" rather than "name{} 5".
    if (!labels.isEmpty()) {
        m_text.append('{');
        for (qsizetype i = 0; i < labels.size(); ++i) {
            if (i > 0)
                m_text.append(',');
            m_text.append(labels[i].first).append("=\"").append(escaped(labels[i].second, true)).append('"');
        }
        m_text.append('}');
    }
    m_text.append(' ').append(number(value)).append('\n');
}

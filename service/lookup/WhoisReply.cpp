/*
 * Brings the reply's lines and the table's patterns into one normal form, so that matching them is
 * a comparison of whole lines without regard to case. The constructor does the parsing once:
 * m_lines keeps the non-empty lines for the line and field queries, m_text the whole reply on one
 * line for contains(). Patterns pass through the same normalized() in linesOf(), so a change there
 * moves both sides together.
 */
#include "service/lookup/WhoisReply.h"

#include <QUrl>

namespace {

// "  Domain Name:GOOGLE.ORG " and "Domain  Name :  GOOGLE.ORG" both become
// "Domain Name: GOOGLE.ORG"; a line without a colon only loses its extra blanks.
QString normalized(const QString& line)
{
    // Only the first colon separates, so a time such as 22:31:05 stays whole in the value.
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0)
        return line.simplified();
    const QString key = line.first(colon).simplified();
    const QString value = line.sliced(colon + 1).simplified();
    // The colon left at the end is what isKeyWithoutValue() looks for.
    return value.isEmpty() ? key + u':' : key + QStringLiteral(": ") + value;
}

bool isKeyWithoutValue(const QString& line)
{
    return line.endsWith(u':');
}

// The value of a normalized line whose key is one of fieldNames; empty otherwise.
QString valueOf(const QString& line, const QList<QLatin1StringView>& fieldNames)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0)
        return QString();
    const QString key = line.first(colon);
    const bool isField = std::any_of(fieldNames.cbegin(), fieldNames.cend(), [&key](QLatin1StringView field) {
        return key.compare(field, Qt::CaseInsensitive) == 0;
    });
    return isField ? line.sliced(colon + 1).trimmed() : QString();
}

QStringList linesOf(QLatin1StringView pattern, const QString& name)
{
    QStringList lines = QString(pattern).replace(QLatin1StringView("%1"), name).split(u'\n');
    for (QString& line : lines)
        line = normalized(line);
    return lines;
}

} // namespace

WhoisReply::WhoisReply(const QByteArray& reply)
{
    const QString text = QString::fromUtf8(reply);
    // simplified() turns line breaks into blanks too, so a phrase wrapped over two lines is still
    // found.
    m_text = text.simplified();
    const QStringList raw = text.split(u'\n');
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QString line = normalized(raw[i]);
        if (line.isEmpty())
            continue;
        // front() needs a non-empty string, which the test before it ensures. A blank line below
        // leaves the key without a value.
        const bool valueBelow = i + 1 < raw.size() && !raw[i + 1].trimmed().isEmpty()
            && raw[i + 1].front().isSpace();
        // ++i consumes the line below, so it is not listed again on its own; the joined "Domain:
        // example.as" has the form normalized() gives.
        if (isKeyWithoutValue(line) && valueBelow)
            line += u' ' + raw[++i].simplified();
        m_lines.append(line);
    }
}

bool WhoisReply::hasLines(QLatin1StringView pattern, const QString& name) const
{
    // The lines may stand anywhere in the reply and in any order; one missing is enough to fail.
    for (const QString& line : linesOf(pattern, name)) {
        if (!m_lines.contains(line, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

bool WhoisReply::contains(QLatin1StringView text) const
{
    return m_text.contains(text, Qt::CaseInsensitive);
}

QStringList WhoisReply::values(const QList<QLatin1StringView>& fieldNames) const
{
    QStringList values;
    for (const QString& line : m_lines) {
        QString value = valueOf(line, fieldNames);
        if (!value.isEmpty())
            values.append(std::move(value));
    }
    return values;
}

QStringList WhoisReply::namesIn(const QList<QLatin1StringView>& fieldNames) const
{
    QStringList names;
    for (const QString& value : values(fieldNames)) {
        QString named = value.section(u' ', 0, 0);
        if (named.endsWith(u'.'))
            named.chop(1);
        // DENIC writes the name as it is spelt ("müller.de") beside its ACE form.
        const QString ace = QString::fromLatin1(QUrl::toAce(named));
        // toAce() returns nothing for a name it cannot encode; the text itself then stands in, so
        // the reply still counts as naming something.
        names.append(ace.isEmpty() ? named.toLower() : ace.toLower());
    }
    return names;
}

bool WhoisReply::hasFieldBesides(const QList<QLatin1StringView>& fieldNames,
                                 const QList<QLatin1StringView>& patterns, const QString& name) const
{
    // A pattern may itself be a field: with "Status: free" among them that line does not count,
    // while "Status: active" does.
    QStringList besides;
    for (QLatin1StringView pattern : patterns)
        besides += linesOf(pattern, name);
    return std::any_of(m_lines.cbegin(), m_lines.cend(), [&](const QString& line) {
        return !valueOf(line, fieldNames).isEmpty() && !besides.contains(line, Qt::CaseInsensitive);
    });
}

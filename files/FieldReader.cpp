/*
 * Cuts a text into fields in one forward pass. next() skips blanks, takes a quoted part if there
 * is one, adds what stands before the separator and steps over that separator. It leaves behind
 * whether a comma or semicolon came last, which atEnd() needs to tell a final empty field from the
 * end.
 */
#include "files/FieldReader.h"

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isLineEnd(QChar c)
{
    return c == u'\r' || c == u'\n';
}

} // namespace

bool FieldReader::endsField(QChar c) const
{
    return c == u',' || isLineEnd(c) || (m_looseSeparators && (c == u';' || isBlank(c)));
}

bool FieldReader::atEnd() const
{
    if (m_afterComma)
        return false;
    qsizetype pos = m_pos;
    while (pos < m_text.size() && isBlank(m_text[pos]))
        ++pos;
    return pos == m_text.size();
}

QString FieldReader::next()
{
    const qsizetype size = m_text.size();
    while (m_pos < size && isBlank(m_text[m_pos]))
        ++m_pos;

    QString field;
    if (m_pos < size && m_text[m_pos] == u'"') {
        const qsizetype start = ++m_pos;
        while (m_pos < size && m_text[m_pos] != u'"' && !isLineEnd(m_text[m_pos]))
            ++m_pos;
        field = m_text.sliced(start, m_pos - start).toString();
        if (m_pos < size && m_text[m_pos] == u'"')
            ++m_pos;
    }

    // The unquoted field, or what follows a closing quotation mark.
    const qsizetype start = m_pos;
    while (m_pos < size && !endsField(m_text[m_pos]))
        ++m_pos;
    qsizetype end = m_pos;
    // Goes back no further than start, so blanks inside the quotation marks survive.
    while (end > start && isBlank(m_text[end - 1]))
        --end;
    field += m_text.sliced(start, end - start);

    // Noted before the blanks are skipped, which may reach the end of the text: with loose
    // separators "a " did end at one.
    m_endedBySeparator = m_pos < size;
    // The blanks that ended it, and the one other separator after them.
    if (m_looseSeparators) {
        while (m_pos < size && isBlank(m_text[m_pos]))
            ++m_pos;
        // Blanks alone: the next field starts here.
        if (m_pos < size && !endsField(m_text[m_pos])) {
            m_afterComma = false;
            return field;
        }
    }
    // Another field is due after these, even an empty one: "a," gives a and an empty field.
    m_afterComma = m_pos < size && (m_text[m_pos] == u',' || m_text[m_pos] == u';');
    if (m_pos < size) {
        // CR LF is passed as one line end; otherwise the LF would yield an empty field.
        if (m_text[m_pos] == u'\r' && m_pos + 1 < size && m_text[m_pos + 1] == u'\n')
            ++m_pos;
        ++m_pos;
    }
    return field;
}

#include "cli/EntryStream.h"

#include <algorithm>

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The first `length` characters, and a stand-in after them: a blank for a run of blanks,
// which is dropped if it ends the field, or a letter that keeps the field too long.
QString keptOf(QStringView text, qsizetype length)
{
    const bool onlyBlanksBeyond = std::all_of(text.begin() + length, text.end(), isBlank);
    return text.first(length).toString() + (onlyBlanksBeyond ? u' ' : u'x');
}

} // namespace

bool EntryStream::isSeparator(QChar c) const
{
    return c == u',' || c == u'\r' || c == u'\n'
        || (m_separators == FieldReader::Separators::CommasSemicolonsBlanks && (c == u';' || isBlank(c)));
}

QStringList EntryStream::feed(QByteArrayView bytes)
{
    return take(m_decoder.decode(bytes), false);
}

QStringList EntryStream::finish()
{
    return take(m_decoder.finish(), true);
}

QStringList EntryStream::fields(QStringView text, FieldReader::Separators separators)
{
    QStringList entries;
    for (FieldReader reader(text, separators); !reader.atEnd();)
        entries.append(entry(reader.next()));
    return entries;
}

QString EntryStream::entry(QString field)
{
    if (field.size() <= maxEntryLength)
        return field;
    // Not between the two halves of a surrogate pair.
    const qsizetype length = field[maxEntryLength - 1].isHighSurrogate() ? maxEntryLength - 1 : maxEntryLength;
    field.truncate(length);
    return field + u'\u2026';
}

// The text is read from the start of the field not yet complete; a field is complete once
// a separator ends it. A CR at the very end may be the first half of a CR LF: the LF
// that may follow ends nothing more.
QStringList EntryStream::take(const QString& text, bool atEnd)
{
    qsizetype from = 0;
    if (m_afterCarriageReturn && !text.isEmpty()) {
        m_afterCarriageReturn = false;
        from = text.front() == u'\n' ? 1 : 0;
    }
    const QStringView added = QStringView(text).sliced(from);
    m_field += added;

    QStringList entries;
    qsizetype consumed = 0;
    // Only a comma or a line end ends a field: a piece without one completes nothing,
    // and the field held so far need not be read again (a long line in small pieces).
    if (!atEnd && !std::any_of(added.begin(), added.end(), [this](QChar c) { return isSeparator(c); })) {
        holdRest(consumed);
        return entries;
    }
    FieldReader reader(m_field, m_separators);
    if (atEnd && m_afterComma && reader.atEnd()) // nothing after a comma at the end
        entries.append(QString());
    while (!reader.atEnd()) {
        QString field = reader.next();
        if (!reader.endedBySeparator() && !atEnd)
            break;
        entries.append(entry(std::move(field)));
        consumed = reader.position();
        m_afterComma = consumed > 0
            && (m_field[consumed - 1] == u','
                || (m_separators == FieldReader::Separators::CommasSemicolonsBlanks && m_field[consumed - 1] == u';'));
        m_afterCarriageReturn = !atEnd && consumed == m_field.size() && m_field.back() == u'\r';
    }
    holdRest(consumed);
    return entries;
}

void EntryStream::holdRest(qsizetype consumed)
{
    m_field.remove(0, consumed);
    // Blanks before a field are no part of it.
    const auto firstNonBlank = std::find_if_not(m_field.cbegin(), m_field.cend(), isBlank);
    m_field.remove(0, firstNonBlank - m_field.cbegin());
    if (m_field.size() > 2 * maxEntryLength)
        shorten();
}

// A field that goes on and on is kept only as far as entry() shows it, and in a form that
// the field rules read to the same entry: a field under quotation marks stays one, and
// so does the end of its quotation.
void EntryStream::shorten()
{
    const QStringView field = m_field;
    if (!field.startsWith(u'"')) {
        m_field = keptOf(field, maxEntryLength);
        return;
    }
    const qsizetype closing = field.indexOf(u'"', 1);
    const QStringView quoted = field.sliced(1, (closing < 0 ? field.size() : closing) - 1);
    if (quoted.size() > maxEntryLength) {
        // Too long already, and what comes later cannot make it shorter.
        QString kept = u'"' + quoted.first(maxEntryLength).toString() + u'x';
        if (closing >= 0)
            kept += u'"';
        m_field = kept;
        return;
    }
    // Quoted characters are kept as they are; those after the quotation drop their trailing blanks.
    const QStringView after = field.sliced(closing + 1);
    const qsizetype room = maxEntryLength - quoted.size();
    m_field = field.first(closing + 1).toString() + keptOf(after, room);
}

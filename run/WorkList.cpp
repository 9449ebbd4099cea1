/*
 * Keeps all entries in one buffer with a head index: taking an entry moves the head right, putting
 * a line back moves it left. Text before the head is spent and may be overwritten.
 */
#include "run/WorkList.h"

#include <algorithm>

void WorkList::setText(const QString& text)
{
    m_buffer = text;
    m_head = 0;
}

void WorkList::clear()
{
    m_buffer.clear();
    m_head = 0;
}

QString WorkList::takeFirst()
{
    const qsizetype lineEnd = m_buffer.indexOf(QLatin1String("\r\n"), m_head);
    QString entry;
    if (lineEnd < 0) {
        entry = m_buffer.sliced(m_head);
        clear();
    } else {
        entry = m_buffer.sliced(m_head, lineEnd - m_head);
        // Skips the CR LF too: from "a\r\nb" the entry is "a" and the head moves to 3. A leading
        // CR LF yields an empty entry.
        m_head = lineEnd + 2;
        if (isEmpty())
            clear();
    }
    return entry;
}

QStringList WorkList::first(qsizetype count) const
{
    QStringList entries;
    qsizetype from = m_head;
    while (entries.size() < count && from < m_buffer.size()) {
        const qsizetype lineEnd = m_buffer.indexOf(QLatin1String("\r\n"), from);
        const qsizetype end = lineEnd < 0 ? m_buffer.size() : lineEnd;
        entries.append(m_buffer.sliced(from, end - from));
        // After a last line without CR LF this lies past the end, which stops the loop.
        from = end + 2;
    }
    return entries;
}

void WorkList::prepend(QStringView line)
{
    // Too little spent room in front: with 10 characters left and a line of 8, the old text moves
    // to 1032 and the line then starts at 1024. The uninitialized front is not read until a line
    // is copied into it.
    if (line.size() > m_head) {
        // Spare room in proportion to the list keeps repeated expansions linear overall.
        const qsizetype spare = std::max<qsizetype>(1024, length() / 2) + line.size();
        QString grown(spare + length(), Qt::Uninitialized);
        std::copy(m_buffer.cbegin() + m_head, m_buffer.cend(), grown.begin() + spare);
        m_buffer = std::move(grown);
        m_head = spare;
    }
    m_head -= line.size();
    std::copy(line.begin(), line.end(), m_buffer.begin() + m_head);
}

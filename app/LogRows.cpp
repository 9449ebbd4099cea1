/*
 * Maps between positions in the log and the rows it takes when wrapped to a width. Only lines that
 * wrap are kept, in m_wrapped, sorted by line, each with the running total of extra rows up to and
 * including its own; a binary search there finds a line's first row or a row's line. Where a line
 * breaks is not stored but worked out again by breaks(). follow() brings the list up to the log's
 * present size, so it has to run before lineOfRow() or rowsOf(); clear() makes it start afresh.
 */
#include "app/LogRows.h"

#include "run/ResultsLog.h"

#include <QTextBoundaryFinder>

#include <algorithm>

LogRows::LogRows(const ResultsLog& log) : m_log(log), m_metrics(QFont()) {}

void LogRows::setWidth(qreal width, const QFontMetricsF& metrics)
{
    m_width = width;
    m_metrics = metrics;
    // Widths measured with the former font must go along with the rows. -1 marks a UTF-16 unit not
    // measured yet; 0x10000 entries cover every unit, so advance() needs no range check.
    m_advances.assign(0x10000, -1.f);
    m_wideAdvances.clear();
    clear();
}

void LogRows::clear()
{
    m_wrapped.clear();
    m_followedLines = 0;
    m_followedSize = 0;
}

void LogRows::follow() const
{
    // The size stands for the content: between two calls the log may only grow, and a text
    // replaced by another needs clear() first.
    if (m_log.text().size() == m_followedSize)
        return;
    const qsizetype lines = m_log.lineCount();
    // The line that was the last may have grown; every line before it is complete.
    const qsizetype from = std::max<qsizetype>(0, m_followedLines - 1);
    // The last line's old entry goes before the line is measured again, or it would stand here
    // twice.
    while (!m_wrapped.isEmpty() && m_wrapped.last().line >= from)
        m_wrapped.removeLast();
    for (qsizetype line = from; line < lines; ++line) {
        const qsizetype extra = breaks(m_log.line(line)).size();
        if (extra > 0)
            m_wrapped.append({qint32(line), qint32((m_wrapped.isEmpty() ? 0 : m_wrapped.last().extraRows) + extra)});
    }
    m_followedLines = lines;
    m_followedSize = m_log.text().size();
}

qsizetype LogRows::count() const
{
    follow();
    return m_log.lineCount() + (m_wrapped.isEmpty() ? 0 : m_wrapped.last().extraRows);
}

qreal LogRows::advance(QStringView text, qsizetype at) const
{
    if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
        const char32_t code = QChar::surrogateToUcs4(text[at], text[at + 1]);
        auto known = m_wideAdvances.constFind(code);
        if (known == m_wideAdvances.constEnd())
            known = m_wideAdvances.insert(code, m_metrics.horizontalAdvance(text.sliced(at, 2).toString()));
        return *known;
    }
    float& known = m_advances[text[at].unicode()];
    if (known < 0)
        known = float(m_metrics.horizontalAdvance(text[at]));
    return known;
}

LogRows::Breaks LogRows::breaks(QStringView line) const
{
    Breaks starts;
    if (m_width <= 0)
        return starts;
    qsizetype rowStart = 0;
    qreal x = 0;
    // Where the row may break, after its last blank or hyphen, and how far it reaches there.
    qsizetype breakable = -1;
    qreal xAtBreakable = 0;
    // With room for 5 characters of equal width, "ab cdef" reaches x = 5 before the e. The row
    // then breaks after the blank, at 3, and x becomes 5 - 3 = 2, the width of "cd".
    for (qsizetype at = 0; at < line.size();) {
        const qreal width = advance(line, at);
        // Blanks may reach beyond the edge, as in a text box; a word too long for a
        // row of its own breaks where the row ends.
        while (line[at] != u' ' && x + width > m_width && at > rowStart) {
            // This may repeat, for the part carried over can still leave too little room for a
            // wide character. One wider than a whole row stands alone, as at > rowStart ends the
            // loop.
            const bool atBreakable = breakable > rowStart;
            x = atBreakable ? x - xAtBreakable : 0;
            rowStart = atBreakable ? breakable : at;
            starts.append(rowStart);
        }
        x += width;
        const bool breaksAfter = line[at] == u' ' || line[at] == u'-';
        at += line[at].isHighSurrogate() && at + 1 < line.size() && line[at + 1].isLowSurrogate() ? 2 : 1;
        if (breaksAfter) {
            breakable = at;
            xAtBreakable = x;
        }
    }
    return starts;
}

qsizetype LogRows::extraRowsBefore(qsizetype line) const
{
    const auto wraps = std::lower_bound(m_wrapped.begin(), m_wrapped.end(), line,
                                        [](const Wrapped& wrapped, qsizetype other) { return wrapped.line < other; });
    return wraps == m_wrapped.begin() ? 0 : (wraps - 1)->extraRows;
}

std::pair<qsizetype, qsizetype> LogRows::lineOfRow(qsizetype row) const
{
    const auto firstRow = [this](qsizetype i) { return m_wrapped[i].line + (i > 0 ? m_wrapped[i - 1].extraRows : 0); };
    // The last line that wraps and starts at or before the row.
    qsizetype low = 0;
    qsizetype high = m_wrapped.size();
    while (low < high) {
        const qsizetype middle = (low + high) / 2;
        if (firstRow(middle) <= row)
            low = middle + 1;
        else
            high = middle;
    }
    if (low == 0)
        return {row, 0};
    const qsizetype wraps = low - 1;
    const qsizetype first = firstRow(wraps);
    const qsizetype rows = 1 + m_wrapped[wraps].extraRows - (wraps > 0 ? m_wrapped[wraps - 1].extraRows : 0);
    if (row < first + rows)
        return {m_wrapped[wraps].line, row - first};
    return {m_wrapped[wraps].line + 1 + (row - first - rows), 0};
}

qsizetype LogRows::rowsOf(qsizetype line) const
{
    return 1 + extraRowsBefore(line + 1) - extraRowsBefore(line);
}

qsizetype LogRows::rowOf(qsizetype position) const
{
    follow();
    const qsizetype line = m_log.lineAt(position);
    if (rowsOf(line) == 1)
        return line + extraRowsBefore(line);
    const Breaks starts = breaks(m_log.line(line));
    // A position where a row starts belongs to that row: with a break at 3, position 2 is in the
    // line's row 0 and position 3 in its row 1.
    const qsizetype inLine = std::upper_bound(starts.begin(), starts.end(), position - m_log.lineStart(line))
        - starts.begin();
    return line + extraRowsBefore(line) + inLine;
}

std::pair<qsizetype, qsizetype> LogRows::bounds(qsizetype row) const
{
    // count() also runs follow(), which lineOfRow() relies on.
    const auto [line, index] = lineOfRow(std::clamp<qsizetype>(row, 0, std::max<qsizetype>(0, count() - 1)));
    const qsizetype start = m_log.lineStart(line);
    const QStringView text = m_log.line(line);
    if (rowsOf(line) == 1)
        return {start, start + text.size()};
    const Breaks starts = breaks(text);
    return {start + (index == 0 ? 0 : starts[index - 1]),
            start + (index < starts.size() ? starts[index] : text.size())};
}

bool LogRows::continues(qsizetype row) const
{
    follow();
    const auto [line, index] = lineOfRow(row);
    return index + 1 < rowsOf(line);
}

qreal LogRows::xOf(qsizetype position) const
{
    const auto [start, end] = bounds(rowOf(position));
    return m_metrics.horizontalAdvance(m_log.text().mid(start, std::clamp<qsizetype>(position, start, end) - start));
}

qsizetype LogRows::positionAt(qsizetype row, qreal x) const
{
    const auto [start, end] = bounds(row);
    const QString text = m_log.text().mid(start, end - start);
    // Between whole characters only: a character beyond the basic plane is two.
    QList<qsizetype> boundaries;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = 0; at >= 0; at = finder.toNextBoundary())
        boundaries.append(at);
    // The end of a row that goes on below is where the next one starts.
    if (continues(row) && boundaries.size() > 1)
        boundaries.removeLast();
    // The first character whose middle lies beyond x.
    qsizetype low = 0;
    // The last boundary is the answer where no middle reaches x, and it keeps boundaries[middle +
    // 1] in range. With characters 10 wide, x = 14 is past the first middle, 5, but not the
    // second, 15, which gives boundary 1.
    qsizetype high = boundaries.size() - 1;
    while (low < high) {
        const qsizetype middle = (low + high) / 2;
        const qsizetype character = boundaries[middle];
        const qreal middleOfCharacter = m_metrics.horizontalAdvance(text.left(character))
            + m_metrics.horizontalAdvance(text.mid(character, boundaries[middle + 1] - character)) / 2;
        if (middleOfCharacter < x)
            low = middle + 1;
        else
            high = middle;
    }
    return start + boundaries[low];
}

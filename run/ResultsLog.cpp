#include "run/ResultsLog.h"

#include <algorithm>

void ResultsLog::clear()
{
    m_text.clear();
    m_lineStarts = {0};
    m_afterBareLineFeed.clear();
    emit cleared();
}

void ResultsLog::append(const QString& text)
{
    const qsizetype start = m_text.size();
    m_text.append(text);
    for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', at + 1)) {
        // The CR may have come with the text before.
        if (start + at == 0 || m_text[start + at - 1] != u'\r')
            m_afterBareLineFeed.append(m_lineStarts.size());
        m_lineStarts.append(start + at + 1);
    }
    emit appended();
}

QStringView ResultsLog::line(qsizetype line) const
{
    const qsizetype start = m_lineStarts[line];
    qsizetype end = line + 1 < m_lineStarts.size() ? m_lineStarts[line + 1] - 1 : m_text.size();
    if (end > start && line + 1 < m_lineStarts.size() && m_text[end - 1] == u'\r')
        --end;
    return QStringView(m_text).sliced(start, end - start);
}

qsizetype ResultsLog::lineAt(qsizetype position) const
{
    // The last line that starts at or before the position.
    return std::max<qsizetype>(0, std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), position)
                                      - m_lineStarts.begin() - 1);
}

qsizetype ResultsLog::shownLineStart(qsizetype line) const
{
    // Every line end before the line is a CR LF but the bare line feeds.
    const qsizetype bare = std::upper_bound(m_afterBareLineFeed.begin(), m_afterBareLineFeed.end(), line)
        - m_afterBareLineFeed.begin();
    return m_lineStarts[line] - (line - bare);
}

qsizetype ResultsLog::shownSize() const
{
    const qsizetype last = m_lineStarts.size() - 1;
    return shownLineStart(last) + (m_text.size() - m_lineStarts[last]);
}

qsizetype ResultsLog::shownPosition(qsizetype position) const
{
    position = std::clamp<qsizetype>(position, 0, m_text.size());
    const qsizetype at = lineAt(position);
    return shownLineStart(at) + std::min(position - m_lineStarts[at], line(at).size());
}

qsizetype ResultsLog::position(qsizetype shownPosition) const
{
    shownPosition = std::clamp<qsizetype>(shownPosition, 0, shownSize());
    // Shown line starts grow with the line as the real ones do: each line has its end.
    qsizetype low = 0;
    qsizetype high = m_lineStarts.size();
    while (high - low > 1) {
        const qsizetype middle = (low + high) / 2;
        if (shownLineStart(middle) <= shownPosition)
            low = middle;
        else
            high = middle;
    }
    return m_lineStarts[low] + (shownPosition - shownLineStart(low));
}

QString ResultsLog::shownText(qsizetype from, qsizetype to) const
{
    const qsizetype start = position(from);
    return m_text.mid(start, std::max<qsizetype>(0, position(to) - start))
        .replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

#include "run/ResultsLog.h"

void ResultsLog::clear()
{
    m_text.clear();
    m_lineStarts = {0};
    emit cleared();
}

void ResultsLog::append(const QString& text)
{
    const qsizetype start = m_text.size();
    m_text.append(text);
    for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', at + 1))
        m_lineStarts.append(start + at + 1);
    emit appended(text);
}

QStringView ResultsLog::line(qsizetype line) const
{
    const qsizetype start = m_lineStarts[line];
    qsizetype end = line + 1 < m_lineStarts.size() ? m_lineStarts[line + 1] - 1 : m_text.size();
    if (end > start && line + 1 < m_lineStarts.size() && m_text[end - 1] == u'\r')
        --end;
    return QStringView(m_text).sliced(start, end - start);
}

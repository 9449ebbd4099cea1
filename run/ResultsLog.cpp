/*
 * Changes the text before signalling, so directly connected slots already read the new state.
 */
#include "run/ResultsLog.h"

void ResultsLog::clear()
{
    m_text.clear();
    emit cleared();
}

void ResultsLog::append(const QString& text)
{
    m_text.append(text);
    emit appended(text);
}

#include "app/LogAnnouncer.h"

#include "app/LogView.h"
#include "run/ResultsLog.h"

#include <QAccessible>

#include <algorithm>

namespace {

void tell(QAccessibleEvent&& event)
{
    QAccessible::updateAccessibility(&event);
}

} // namespace

void LogAnnouncer::selectionMoved(qsizetype anchor, qsizetype position)
{
    const ResultsLog& log = m_view.log();
    const qsizetype start = std::min(m_view.anchor(), m_view.cursorPosition());
    const qsizetype end = std::max(m_view.anchor(), m_view.cursorPosition());
    // From none to none is no change, wherever the caret went.
    const bool selected = start != end || anchor != position;
    if (selected && (start != std::min(anchor, position) || end != std::max(anchor, position)))
        tell(QAccessibleTextSelectionEvent(&m_view, int(log.shownPosition(start)), int(log.shownPosition(end))));
    if (m_view.cursorPosition() != position)
        tell(QAccessibleTextCursorEvent(&m_view, int(log.shownPosition(m_view.cursorPosition()))));
}

void LogAnnouncer::appended()
{
    const ResultsLog& log = m_view.log();
    const qsizetype shown = log.shownSize();
    // Without a reader listening, not even the text is copied.
    if (shown > m_announced && QAccessible::isActive())
        tell(QAccessibleTextInsertEvent(&m_view, int(m_announced), log.shownText(m_announced, shown)));
    m_announced = shown;
}

void LogAnnouncer::cleared()
{
    // The text is gone already; like Qt's text boxes, the reader gets as many blanks.
    if (m_announced > 0 && QAccessible::isActive())
        tell(QAccessibleTextRemoveEvent(&m_view, 0, QString(m_announced, u' ')));
    m_announced = 0;
}

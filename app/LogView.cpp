#include "app/LogView.h"

#include "app/VerticalScrollBar.h"
#include "run/ResultsLog.h"

#include <QScrollBar>

#include <utility>

LogView::LogView(const ResultsLog& log, QWidget* parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setTabChangesFocus(true);
    setUndoRedoEnabled(false);
    VerticalScrollBar::showAlways(*this);
    connect(&m_flush, &QTimer::timeout, this, &LogView::flush);
    connect(&log, &ResultsLog::cleared, this, &LogView::clearLog);
    connect(&log, &ResultsLog::appended, this, &LogView::append);
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QPlainTextEdit::mouseDoubleClickEvent(event);
    emit DblClick();
}

void LogView::append(const QString& text)
{
    // Every insertion lays out and paints the box anew, the costly part, whether
    // it brings one line or a thousand.
    m_pending += text;
    m_flush.startOnce();
}

void LogView::clearLog()
{
    m_pending.clear();
    m_flush.stop();
    clear();
}

void LogView::flush()
{
    if (m_pending.isEmpty())
        return;
    const int horizontal = horizontalScrollBar()->value();
    const int vertical = verticalScrollBar()->value();
    const QTextCursor user = textCursor();
    const int anchor = user.anchor();
    const int position = user.position();

    // A cursor of our own appends; the user's one would drag the view along.
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    QString shown = std::exchange(m_pending, QString());
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    end.insertText(shown);

    // A cursor or selection that touched the end would otherwise grow with the text.
    if (textCursor().anchor() != anchor || textCursor().position() != position) {
        QTextCursor restored(document());
        restored.setPosition(anchor);
        restored.setPosition(position, QTextCursor::KeepAnchor);
        setTextCursor(restored);
    }
    horizontalScrollBar()->setValue(horizontal);
    verticalScrollBar()->setValue(vertical);
}

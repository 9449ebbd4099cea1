#pragma once

#include "app/CaretBlink.h"
#include "app/FrameTimer.h"
#include "app/LogAnnouncer.h"
#include "app/LogRows.h"

#include <QAbstractScrollArea>

#include <utility>

class ResultsLog;

// Shows the results log read-only, long lines wrapped, drawing only the rows in sight
// straight from the log: the log stays the one store of its text, and the box holds
// nothing for a line that fits (LogRows). (A text edit kept a second copy, one text
// block a line, about 1 KB a check.) It follows the log once a frame, without ever
// moving the user's scroll position or selection, so that reading or copying while a
// run appends is undisturbed. As in a read-only text box, the keys move a caret
// (CaretMoves) and Shift selects; the mouse selects too; Ctrl+C or the context menu
// copies. Screen readers read it through LogViewAccessible and hear of its changes
// through LogAnnouncer.
class LogView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit LogView(const ResultsLog& log, QWidget* parent = nullptr);

    const ResultsLog& log() const { return m_log; }
    const LogRows& rows() const { return m_rows; }
    int visibleRows() const;

    // Positions in the log's text; the position is where the selection ends and the
    // caret stands, and it is kept in sight.
    void setSelection(qsizetype anchor, qsizetype position);
    qsizetype anchor() const { return m_anchor; }
    qsizetype cursorPosition() const { return m_position; }
    // With a line break between lines, as the clipboard gets it.
    QString selectedText() const;
    // The lines as the box shows them, each followed by a line break but the last.
    QString shownText() const;
    void selectAll();
    void copy() const;

    // The row a position lies in, from its first position to its last character's end.
    std::pair<qsizetype, qsizetype> rowAt(qsizetype position) const;
    // Where the character at a position is drawn, in the viewport, whether in sight or not.
    QRect characterRect(qsizetype position) const;
    // The position nearest to a point of the viewport.
    qsizetype positionAt(QPoint point) const;
    void ensureVisible(qsizetype position);

signals:
    void DblClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The bar counts rows, not pixels.
    void scrollContentsBy(int dx, int dy) override;

private:
    void follow();
    void clearLog();
    void updateRange();
    void layOut();
    void moveSelection(qsizetype position, bool keepAnchor);
    void showCaret();
    int rowHeight() const;

    const ResultsLog& m_log;
    LogRows m_rows;
    FrameTimer m_flush;
    CaretBlink m_blink{*viewport()};
    LogAnnouncer m_announcer{*this};
    qsizetype m_anchor = 0;
    qsizetype m_position = 0;
};

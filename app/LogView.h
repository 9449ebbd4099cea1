#pragma once

#include "app/FrameTimer.h"

#include <QAbstractScrollArea>

class ResultsLog;

// Shows the results log read-only, a line a row, drawing only the rows in sight
// straight from the log: the log stays the one store of its text, and the box holds
// nothing per line. (A text edit kept a second copy, one text block a line, about
// 1 KB a check.) It follows the log once a frame, without ever moving the user's
// scroll position or selection, so that reading or copying while a run appends is
// undisturbed. Text is selected with the mouse or Shift and the arrow keys, copied
// with Ctrl+C or the context menu.
class LogView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit LogView(const ResultsLog& log, QWidget* parent = nullptr);

    // Positions in the log's text; the position is where the selection ends.
    void setSelection(qsizetype anchor, qsizetype position);
    // With a line break between lines, as the clipboard gets it.
    QString selectedText() const;
    // The lines as the box shows them, each followed by a line break but the last.
    QString shownText() const;
    void selectAll();
    void copy() const;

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
    void changeEvent(QEvent* event) override;
    // The vertical bar counts lines, not pixels.
    void scrollContentsBy(int dx, int dy) override;

private:
    void follow();
    void clearLog();
    void updateRanges();
    // The position in the log's text under a point of the viewport.
    qsizetype positionAt(QPoint point) const;
    qsizetype lineOf(qsizetype position) const;
    void moveSelection(qsizetype position, bool keepAnchor);
    int lineHeight() const;
    int visibleLines() const;

    const ResultsLog& m_log;
    FrameTimer m_flush;
    qsizetype m_anchor = 0;
    qsizetype m_position = 0;
    // The widest line so far, measured only when a longer one comes.
    int m_widest = 0;
    qsizetype m_longest = 0;
    qsizetype m_measured = 0;
};

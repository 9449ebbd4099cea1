#pragma once

#include "app/FrameTimer.h"

#include <QAbstractScrollArea>
#include <QTimer>

#include <utility>

class ResultsLog;

// Shows the results log read-only, a line a row, drawing only the rows in sight
// straight from the log: the log stays the one store of its text, and the box holds
// nothing per line. (A text edit kept a second copy, one text block a line, about
// 1 KB a check.) It follows the log once a frame, without ever moving the user's
// scroll position or selection, so that reading or copying while a run appends is
// undisturbed. As in a read-only text box, the keyboard moves a caret and Shift
// selects; the mouse selects too; Ctrl+C or the context menu copies. Screen readers
// read it through LogViewAccessible, and hear what a frame appends.
class LogView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // Where the keys move the caret.
    enum class Move {
        PreviousCharacter, NextCharacter, PreviousWord, NextWord, PreviousLine, NextLine,
        PreviousPage, NextPage, StartOfLine, EndOfLine, StartOfText, EndOfText
    };

    explicit LogView(const ResultsLog& log, QWidget* parent = nullptr);

    const ResultsLog& log() const { return m_log; }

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
    // The vertical bar counts lines, not pixels.
    void scrollContentsBy(int dx, int dy) override;

private:
    void follow();
    void clearLog();
    void updateRanges();
    void moveSelection(qsizetype position, bool keepAnchor);
    qsizetype target(Move move) const;
    void showCaret();
    int lineHeight() const;
    int visibleLines() const;

    const ResultsLog& m_log;
    FrameTimer m_flush;
    QTimer m_blink;
    bool m_caretShown = false;
    qsizetype m_anchor = 0;
    qsizetype m_position = 0;
    // How much of the log, counted as shown, screen readers have been told of.
    qsizetype m_announced = 0;
    // The widest line so far, measured only when a longer one comes.
    int m_widest = 0;
    qsizetype m_longest = 0;
    qsizetype m_measured = 0;
};

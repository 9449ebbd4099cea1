#include "app/LogView.h"

#include "app/LogViewAccessible.h"
#include "app/VerticalScrollBar.h"
#include "run/ResultsLog.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>

namespace {

// Around the text, as a text box has it.
constexpr int margin = 4;

using Move = LogView::Move;

struct KeyMove
{
    QKeySequence::StandardKey key;
    Move move;
    bool select;
};

// The keys of a read-only text box, in the platform's binding.
constexpr std::array keyMoves{
    KeyMove{QKeySequence::MoveToPreviousChar, Move::PreviousCharacter, false},
    KeyMove{QKeySequence::MoveToNextChar, Move::NextCharacter, false},
    KeyMove{QKeySequence::MoveToPreviousWord, Move::PreviousWord, false},
    KeyMove{QKeySequence::MoveToNextWord, Move::NextWord, false},
    KeyMove{QKeySequence::MoveToPreviousLine, Move::PreviousLine, false},
    KeyMove{QKeySequence::MoveToNextLine, Move::NextLine, false},
    KeyMove{QKeySequence::MoveToPreviousPage, Move::PreviousPage, false},
    KeyMove{QKeySequence::MoveToNextPage, Move::NextPage, false},
    KeyMove{QKeySequence::MoveToStartOfLine, Move::StartOfLine, false},
    KeyMove{QKeySequence::MoveToEndOfLine, Move::EndOfLine, false},
    KeyMove{QKeySequence::MoveToStartOfDocument, Move::StartOfText, false},
    KeyMove{QKeySequence::MoveToEndOfDocument, Move::EndOfText, false},
    KeyMove{QKeySequence::SelectPreviousChar, Move::PreviousCharacter, true},
    KeyMove{QKeySequence::SelectNextChar, Move::NextCharacter, true},
    KeyMove{QKeySequence::SelectPreviousWord, Move::PreviousWord, true},
    KeyMove{QKeySequence::SelectNextWord, Move::NextWord, true},
    KeyMove{QKeySequence::SelectPreviousLine, Move::PreviousLine, true},
    KeyMove{QKeySequence::SelectNextLine, Move::NextLine, true},
    KeyMove{QKeySequence::SelectPreviousPage, Move::PreviousPage, true},
    KeyMove{QKeySequence::SelectNextPage, Move::NextPage, true},
    KeyMove{QKeySequence::SelectStartOfLine, Move::StartOfLine, true},
    KeyMove{QKeySequence::SelectEndOfLine, Move::EndOfLine, true},
    KeyMove{QKeySequence::SelectStartOfDocument, Move::StartOfText, true},
    KeyMove{QKeySequence::SelectEndOfDocument, Move::EndOfText, true},
};

const KeyMove* keyMove(const QKeyEvent& event)
{
    const auto found = std::find_if(keyMoves.begin(), keyMoves.end(),
                                    [&event](const KeyMove& entry) { return event.matches(entry.key); });
    return found == keyMoves.end() ? nullptr : &*found;
}

// The nearest boundary of the kind after or before a column of a line (a whole
// character's, a word's start), or the line's end or start.
qsizetype boundaryFrom(QTextBoundaryFinder::BoundaryType type, QStringView line, qsizetype column, bool forward)
{
    QTextBoundaryFinder finder(type, line);
    finder.setPosition(column);
    const auto step = [&finder, forward] { return forward ? finder.toNextBoundary() : finder.toPreviousBoundary(); };
    for (qsizetype at = step(); at >= 0; at = step()) {
        if (type != QTextBoundaryFinder::Word || finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
            return at;
    }
    return forward ? line.size() : 0;
}

void tellScreenReaders(QAccessibleEvent&& event)
{
    QAccessible::updateAccessibility(&event);
}

} // namespace

LogView::LogView(const ResultsLog& log, QWidget* parent)
    : QAbstractScrollArea(parent), m_log(log)
{
    // Before the first question for the box's interface, which Qt keeps.
    static const bool accessible = (QAccessible::installFactory(&LogViewAccessible::create), true);
    Q_UNUSED(accessible);

    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    VerticalScrollBar::showAlways(*this);
    connect(&m_flush, &QTimer::timeout, this, &LogView::follow);
    connect(&m_blink, &QTimer::timeout, this, [this] {
        m_caretShown = !m_caretShown;
        viewport()->update();
    });
    connect(&log, &ResultsLog::cleared, this, &LogView::clearLog);
    // Every paint lays out the rows in sight anew, the costly part, whether a frame
    // brings one line or a thousand.
    connect(&log, &ResultsLog::appended, &m_flush, &FrameTimer::startOnce);
}

void LogView::setSelection(qsizetype anchor, qsizetype position)
{
    const qsizetype end = m_log.text().size();
    anchor = std::clamp<qsizetype>(anchor, 0, end);
    position = std::clamp<qsizetype>(position, 0, end);
    const bool moved = position != m_position;
    const bool selected = anchor != position || m_anchor != m_position;
    const bool selectionChanged = selected
        && (std::min(anchor, position) != std::min(m_anchor, m_position)
            || std::max(anchor, position) != std::max(m_anchor, m_position));
    m_anchor = anchor;
    m_position = position;
    ensureVisible(position);
    showCaret();
    if (selectionChanged)
        tellScreenReaders(QAccessibleTextSelectionEvent(this, int(m_log.shownPosition(std::min(anchor, position))),
                                                        int(m_log.shownPosition(std::max(anchor, position)))));
    if (moved)
        tellScreenReaders(QAccessibleTextCursorEvent(this, int(m_log.shownPosition(position))));
}

QString LogView::selectedText() const
{
    const qsizetype start = std::min(m_anchor, m_position);
    return m_log.text().mid(start, std::max(m_anchor, m_position) - start).replace(QLatin1String("\r\n"),
                                                                                  QLatin1String("\n"));
}

QString LogView::shownText() const
{
    return m_log.shownText(0, m_log.shownSize());
}

void LogView::selectAll()
{
    setSelection(0, m_log.text().size());
}

void LogView::copy() const
{
    if (m_anchor != m_position)
        QGuiApplication::clipboard()->setText(selectedText());
}

std::pair<qsizetype, qsizetype> LogView::rowAt(qsizetype position) const
{
    const qsizetype line = m_log.lineAt(position);
    return {m_log.lineStart(line), m_log.lineStart(line) + m_log.line(line).size()};
}

QRect LogView::characterRect(qsizetype position) const
{
    const qsizetype line = m_log.lineAt(position);
    const QString text = m_log.line(line).toString();
    const qsizetype column = std::clamp<qsizetype>(position - m_log.lineStart(line), 0, text.size());
    const QFontMetrics metrics = fontMetrics();
    const int x = margin - horizontalScrollBar()->value() + metrics.horizontalAdvance(text.left(column));
    const int width = column < text.size() ? metrics.horizontalAdvance(text.mid(column, 1)) : metrics.averageCharWidth();
    return {x, margin + int(line - verticalScrollBar()->value()) * lineHeight(), width, lineHeight()};
}

void LogView::follow()
{
    updateRanges();
    viewport()->update();
    // Once a frame, as the box shows it: a fast run would otherwise flood the reader.
    // Without one listening, not even the text is copied.
    const qsizetype shown = m_log.shownSize();
    if (shown > m_announced && QAccessible::isActive())
        tellScreenReaders(QAccessibleTextInsertEvent(this, int(m_announced), m_log.shownText(m_announced, shown)));
    m_announced = shown;
}

void LogView::clearLog()
{
    m_flush.stop();
    m_anchor = m_position = 0;
    m_widest = 0;
    m_longest = 0;
    m_measured = 0;
    updateRanges();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    // The text is gone already; like Qt's text boxes, the reader gets as many blanks.
    if (m_announced > 0 && QAccessible::isActive())
        tellScreenReaders(QAccessibleTextRemoveEvent(this, 0, QString(m_announced, u' ')));
    m_announced = 0;
}

int LogView::lineHeight() const
{
    return std::max(1, fontMetrics().lineSpacing());
}

int LogView::visibleLines() const
{
    return std::max(1, (viewport()->height() - 2 * margin) / lineHeight());
}

void LogView::updateRanges()
{
    const qsizetype lines = m_log.lineCount();
    // Only a line longer than any before can be wider; the last one may have grown.
    const QFontMetrics metrics = fontMetrics();
    for (qsizetype i = std::max<qsizetype>(0, m_measured - 1); i < lines; ++i) {
        const QStringView line = m_log.line(i);
        if (line.size() <= m_longest)
            continue;
        m_longest = line.size();
        m_widest = std::max(m_widest, metrics.horizontalAdvance(line.toString()));
    }
    m_measured = lines;
    const int shown = visibleLines();
    verticalScrollBar()->setRange(0, int(std::max<qsizetype>(0, lines - shown)));
    verticalScrollBar()->setPageStep(shown);
    verticalScrollBar()->setSingleStep(1);
    // A few characters to spare for a line as long as the longest but wider.
    const int width = m_widest + 2 * margin + 4 * metrics.averageCharWidth();
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(metrics.averageCharWidth() * 2);
}

void LogView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QFontMetrics metrics = fontMetrics();
    const QPalette& colours = palette();
    const int height = lineHeight();
    const int x = margin - horizontalScrollBar()->value();
    const qsizetype first = verticalScrollBar()->value();
    const qsizetype lines = m_log.lineCount();
    const qsizetype selectionStart = std::min(m_anchor, m_position);
    const qsizetype selectionEnd = std::max(m_anchor, m_position);
    for (qsizetype i = first; i < lines && (i - first) * height < viewport()->height(); ++i) {
        const int y = margin + int(i - first) * height;
        const QString text = m_log.line(i).toString();
        painter.setPen(colours.color(QPalette::Text));
        painter.drawText(x, y + metrics.ascent(), text);
        const qsizetype start = m_log.lineStart(i);
        const qsizetype from = std::clamp<qsizetype>(selectionStart - start, 0, text.size());
        const qsizetype to = std::clamp<qsizetype>(selectionEnd - start, 0, text.size());
        // The line break counts as selected as a text box shows it, a little beyond the text.
        const bool breakSelected = i + 1 < lines && selectionStart <= start + text.size()
            && selectionEnd > start + text.size();
        if (from >= to && !breakSelected)
            continue;
        const int left = x + metrics.horizontalAdvance(text.left(from));
        const int right = x + metrics.horizontalAdvance(text.left(to))
            + (breakSelected ? metrics.averageCharWidth() : 0);
        painter.fillRect(QRect(left, y, right - left, height), colours.color(QPalette::Highlight));
        painter.setPen(colours.color(QPalette::HighlightedText));
        painter.drawText(left, y + metrics.ascent(), text.mid(from, to - from));
    }
    if (hasFocus() && m_caretShown) {
        const QRect caret = characterRect(m_position);
        painter.fillRect(caret.x(), caret.y(), 1, caret.height(), colours.color(QPalette::Text));
    }
}

void LogView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateRanges();
}

void LogView::scrollContentsBy(int, int)
{
    viewport()->update();
}

qsizetype LogView::positionAt(QPoint point) const
{
    const qsizetype lines = m_log.lineCount();
    if (lines == 0)
        return 0;
    const int offset = point.y() - margin;
    const qsizetype row = std::clamp<qsizetype>(
        verticalScrollBar()->value() + (offset < 0 ? -1 : offset / lineHeight()), 0, lines - 1);
    const QString text = m_log.line(row).toString();
    const int x = point.x() - margin + horizontalScrollBar()->value();
    const QFontMetrics metrics = fontMetrics();
    // Between whole characters only: a character beyond the basic plane is two.
    QList<qsizetype> boundaries;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = 0; at >= 0; at = finder.toNextBoundary())
        boundaries.append(at);
    // The first character whose middle lies beyond x.
    qsizetype low = 0;
    qsizetype high = boundaries.size() - 1;
    while (low < high) {
        const qsizetype middle = (low + high) / 2;
        const qsizetype start = boundaries[middle];
        const int middleOfCharacter = metrics.horizontalAdvance(text.left(start))
            + metrics.horizontalAdvance(text.mid(start, boundaries[middle + 1] - start)) / 2;
        if (middleOfCharacter < x)
            low = middle + 1;
        else
            high = middle;
    }
    return m_log.lineStart(row) + boundaries[low];
}

void LogView::ensureVisible(qsizetype position)
{
    const qsizetype line = m_log.lineAt(position);
    QScrollBar* bar = verticalScrollBar();
    if (line < bar->value())
        bar->setValue(int(line));
    else if (line >= bar->value() + visibleLines())
        bar->setValue(int(line - visibleLines() + 1));
    const QRect character = characterRect(position);
    const int width = viewport()->width() - 2 * margin;
    QScrollBar* across = horizontalScrollBar();
    if (character.left() < margin)
        across->setValue(across->value() + character.left() - margin);
    else if (character.left() >= margin + width)
        across->setValue(across->value() + character.left() - margin - width + 1);
}

void LogView::moveSelection(qsizetype position, bool keepAnchor)
{
    setSelection(keepAnchor ? m_anchor : position, position);
}

qsizetype LogView::target(Move move) const
{
    const qsizetype line = m_log.lineAt(m_position);
    const qsizetype start = m_log.lineStart(line);
    const QStringView text = m_log.line(line);
    const qsizetype column = std::min(m_position - start, text.size());
    const qsizetype lastLine = std::max<qsizetype>(0, m_log.lineCount() - 1);
    const auto inLine = [this, column](qsizetype other) {
        return m_log.lineStart(other) + std::min(column, m_log.line(other).size());
    };
    const auto endOf = [this](qsizetype other) { return m_log.lineStart(other) + m_log.line(other).size(); };
    const auto type = move == Move::PreviousWord || move == Move::NextWord ? QTextBoundaryFinder::Word
                                                                           : QTextBoundaryFinder::Grapheme;
    switch (move) {
    case Move::PreviousCharacter:
    case Move::PreviousWord:
        // From a line's start to the end of the line before.
        return column > 0 ? start + boundaryFrom(type, text, column, false) : line > 0 ? endOf(line - 1) : start;
    case Move::NextCharacter:
    case Move::NextWord:
        return column < text.size() ? start + boundaryFrom(type, text, column, true)
                                    : line < lastLine ? m_log.lineStart(line + 1) : start + column;
    case Move::PreviousLine:
        return line > 0 ? inLine(line - 1) : m_position;
    case Move::NextLine:
        return line < lastLine ? inLine(line + 1) : m_position;
    case Move::PreviousPage:
        return inLine(std::max<qsizetype>(0, line - visibleLines()));
    case Move::NextPage:
        return inLine(std::min(lastLine, line + visibleLines()));
    case Move::StartOfLine:
        return start;
    case Move::EndOfLine:
        return start + text.size();
    case Move::StartOfText:
        return 0;
    case Move::EndOfText:
        return m_log.text().size();
    }
    return m_position;
}

void LogView::showCaret()
{
    m_caretShown = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (flash > 0 && hasFocus())
        m_blink.start(flash / 2);
    viewport()->update();
}

void LogView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    moveSelection(positionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void LogView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        moveSelection(positionAt(event->position().toPoint()), true);
}

void LogView::mouseReleaseEvent(QMouseEvent* event)
{
    // What is selected with the mouse goes to X11's primary selection, as in any text box.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::LeftButton && m_anchor != m_position && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void LogView::mouseDoubleClickEvent(QMouseEvent*)
{
    emit DblClick();
}

void LogView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    const KeyMove* key = keyMove(*event);
    if (!key) {
        // Ctrl and the arrows scroll; what is typed goes nowhere.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const qsizetype moved = target(key->move);
    // A page turns the view with the caret, as in a text box.
    if (key->move == Move::PreviousPage || key->move == Move::NextPage)
        verticalScrollBar()->triggerAction(key->move == Move::NextPage ? QAbstractSlider::SliderPageStepAdd
                                                                       : QAbstractSlider::SliderPageStepSub);
    moveSelection(moved, key->select);
}

void LogView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copying = menu.addAction(QStringLiteral("&Kopieren"), this, &LogView::copy);
    copying->setShortcut(QKeySequence::Copy);
    copying->setEnabled(m_anchor != m_position);
    menu.addSeparator();
    QAction* all = menu.addAction(QStringLiteral("Alles auswählen"), this, &LogView::selectAll);
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(!m_log.text().isEmpty());
    menu.exec(event->globalPos());
}

void LogView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    showCaret();
}

void LogView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_blink.stop();
    m_caretShown = false;
    viewport()->update();
}

void LogView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_widest = 0;
        m_longest = 0;
        m_measured = 0;
        updateRanges();
    }
}

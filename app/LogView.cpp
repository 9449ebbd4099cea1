#include "app/LogView.h"

#include "app/CaretMoves.h"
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

#include <algorithm>
#include <utility>

// Around the text, as a text box has it.
static constexpr int margin = 4;

LogView::LogView(const ResultsLog& log, QWidget* parent)
    : QAbstractScrollArea(parent), m_log(log), m_rows(log)
{
    // Before the first question for the box's interface, which Qt keeps.
    static const bool accessible = (QAccessible::installFactory(&LogViewAccessible::create), true);
    Q_UNUSED(accessible);

    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    VerticalScrollBar::showAlways(*this);
    connect(&m_flush, &QTimer::timeout, this, &LogView::follow);
    connect(&log, &ResultsLog::cleared, this, &LogView::clearLog);
    // Every paint lays out the rows in sight anew, the costly part, whether a frame
    // brings one line or a thousand.
    connect(&log, &ResultsLog::appended, &m_flush, &FrameTimer::startOnce);
    layOut();
}

void LogView::setSelection(qsizetype anchor, qsizetype position)
{
    const qsizetype end = m_log.text().size();
    const qsizetype anchorBefore = std::exchange(m_anchor, std::clamp<qsizetype>(anchor, 0, end));
    const qsizetype positionBefore = std::exchange(m_position, std::clamp<qsizetype>(position, 0, end));
    ensureVisible(m_position);
    showCaret();
    m_announcer.selectionMoved(anchorBefore, positionBefore);
}

QString LogView::selectedText() const
{
    return m_log.shownText(m_log.shownPosition(std::min(m_anchor, m_position)),
                           m_log.shownPosition(std::max(m_anchor, m_position)));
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
    return m_rows.bounds(m_rows.rowOf(position));
}

QRect LogView::characterRect(qsizetype position) const
{
    const QString& text = m_log.text();
    const qsizetype row = m_rows.rowOf(position);
    const QFontMetrics metrics = fontMetrics();
    const qsizetype size = position + 1 < text.size() && text[position].isHighSurrogate() ? 2 : 1;
    const int width = position < m_rows.bounds(row).second ? metrics.horizontalAdvance(text.mid(position, size))
                                                           : metrics.averageCharWidth();
    return {margin + qRound(m_rows.xOf(position)), margin + int(row - verticalScrollBar()->value()) * rowHeight(),
            width, rowHeight()};
}

void LogView::follow()
{
    updateRange();
    viewport()->update();
    m_announcer.appended();
}

void LogView::clearLog()
{
    m_flush.stop();
    m_anchor = m_position = 0;
    m_rows.clear();
    updateRange();
    verticalScrollBar()->setValue(0);
    viewport()->update();
    m_announcer.cleared();
}

int LogView::rowHeight() const
{
    return std::max(1, fontMetrics().lineSpacing());
}

int LogView::visibleRows() const
{
    return std::max(1, (viewport()->height() - 2 * margin) / rowHeight());
}

void LogView::layOut()
{
    // A blank's width to spare for the caret after a row's last character.
    const QFontMetricsF metrics(font());
    m_rows.setWidth(viewport()->width() - 2 * margin - metrics.horizontalAdvance(u' '), metrics);
    updateRange();
}

void LogView::updateRange()
{
    const int shown = visibleRows();
    verticalScrollBar()->setRange(0, int(std::max<qsizetype>(0, m_rows.count() - shown)));
    verticalScrollBar()->setPageStep(shown);
    verticalScrollBar()->setSingleStep(1);
}

void LogView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QFontMetrics metrics = fontMetrics();
    const QPalette& colours = palette();
    const int height = rowHeight();
    const qsizetype first = verticalScrollBar()->value();
    const qsizetype rows = m_rows.count();
    const qsizetype selectionStart = std::min(m_anchor, m_position);
    const qsizetype selectionEnd = std::max(m_anchor, m_position);
    for (qsizetype row = first; row < rows && (row - first) * height < viewport()->height(); ++row) {
        const int y = margin + int(row - first) * height;
        const auto [start, end] = m_rows.bounds(row);
        const QString text = m_log.text().mid(start, end - start);
        painter.setPen(colours.color(QPalette::Text));
        painter.drawText(margin, y + metrics.ascent(), text);
        const qsizetype from = std::clamp<qsizetype>(selectionStart - start, 0, text.size());
        const qsizetype to = std::clamp<qsizetype>(selectionEnd - start, 0, text.size());
        // A selected line end shows as a text box shows it, a little beyond the text.
        const bool lineEndSelected = !m_rows.continues(row) && end < m_log.text().size()
            && selectionStart <= end && selectionEnd > end;
        if (from >= to && !lineEndSelected)
            continue;
        const int left = margin + metrics.horizontalAdvance(text.left(from));
        const int right = margin + metrics.horizontalAdvance(text.left(to))
            + (lineEndSelected ? metrics.averageCharWidth() : 0);
        painter.fillRect(QRect(left, y, right - left, height), colours.color(QPalette::Highlight));
        painter.setPen(colours.color(QPalette::HighlightedText));
        painter.drawText(left, y + metrics.ascent(), text.mid(from, to - from));
    }
    if (hasFocus() && m_blink.isOn()) {
        const QRect caret = characterRect(m_position);
        painter.fillRect(caret.x(), caret.y(), 1, caret.height(), colours.color(QPalette::Text));
    }
}

void LogView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    layOut();
}

void LogView::scrollContentsBy(int, int)
{
    viewport()->update();
}

qsizetype LogView::positionAt(QPoint point) const
{
    if (m_log.lineCount() == 0)
        return 0;
    const int offset = point.y() - margin;
    const qsizetype row = std::clamp<qsizetype>(
        verticalScrollBar()->value() + (offset < 0 ? -1 : offset / rowHeight()), 0, m_rows.count() - 1);
    return m_rows.positionAt(row, point.x() - margin);
}

void LogView::ensureVisible(qsizetype position)
{
    const qsizetype row = m_rows.rowOf(position);
    QScrollBar* bar = verticalScrollBar();
    if (row < bar->value())
        bar->setValue(int(row));
    else if (row >= bar->value() + visibleRows())
        bar->setValue(int(row - visibleRows() + 1));
}

void LogView::moveSelection(qsizetype position, bool keepAnchor)
{
    setSelection(keepAnchor ? m_anchor : position, position);
}

void LogView::showCaret()
{
    if (hasFocus())
        m_blink.restart();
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
    const std::optional<CaretMoves::Key> key = CaretMoves::forKey(*event);
    if (!key) {
        // Ctrl and the arrows scroll; what is typed goes nowhere.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const qsizetype moved = CaretMoves::target(*this, key->move);
    // A page turns the view with the caret, as in a text box.
    if (key->move == CaretMoves::Move::PreviousPage || key->move == CaretMoves::Move::NextPage)
        verticalScrollBar()->triggerAction(key->move == CaretMoves::Move::NextPage
                                               ? QAbstractSlider::SliderPageStepAdd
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
    m_blink.halt();
}

void LogView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        layOut();
}

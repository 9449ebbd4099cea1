#include "app/LogView.h"

#include "app/VerticalScrollBar.h"
#include "run/ResultsLog.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

// Around the text, as a text box has it.
constexpr int margin = 4;

} // namespace

LogView::LogView(const ResultsLog& log, QWidget* parent)
    : QAbstractScrollArea(parent), m_log(log)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    VerticalScrollBar::showAlways(*this);
    connect(&m_flush, &QTimer::timeout, this, [this] {
        updateRanges();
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
    m_anchor = std::clamp<qsizetype>(anchor, 0, end);
    m_position = std::clamp<qsizetype>(position, 0, end);
    viewport()->update();
}

QString LogView::selectedText() const
{
    const qsizetype start = std::min(m_anchor, m_position);
    return m_log.text().mid(start, std::max(m_anchor, m_position) - start).replace(QLatin1String("\r\n"),
                                                                                  QLatin1String("\n"));
}

QString LogView::shownText() const
{
    QString text;
    for (qsizetype i = 0; i < m_log.lineCount(); ++i) {
        if (i > 0)
            text += u'\n';
        text += m_log.line(i);
    }
    return text;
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
    // The first character whose middle lies beyond x.
    qsizetype low = 0;
    qsizetype high = text.size();
    while (low < high) {
        const qsizetype middle = (low + high) / 2;
        const int middleOfCharacter
            = metrics.horizontalAdvance(text.left(middle)) + metrics.horizontalAdvance(text.at(middle)) / 2;
        if (middleOfCharacter < x)
            low = middle + 1;
        else
            high = middle;
    }
    return m_log.lineStart(row) + low;
}

qsizetype LogView::lineOf(qsizetype position) const
{
    qsizetype low = 0;
    qsizetype high = std::max<qsizetype>(1, m_log.lineCount());
    // The last line that starts at or before the position.
    while (high - low > 1) {
        const qsizetype middle = (low + high) / 2;
        if (m_log.lineStart(middle) <= position)
            low = middle;
        else
            high = middle;
    }
    return low;
}

void LogView::moveSelection(qsizetype position, bool keepAnchor)
{
    m_position = std::clamp<qsizetype>(position, 0, m_log.text().size());
    if (!keepAnchor)
        m_anchor = m_position;
    // The end the user moves stays in sight.
    const qsizetype line = lineOf(m_position);
    QScrollBar* bar = verticalScrollBar();
    if (line < bar->value())
        bar->setValue(int(line));
    else if (line >= bar->value() + visibleLines())
        bar->setValue(int(line - visibleLines() + 1));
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
    const qsizetype line = lineOf(m_position);
    const qsizetype column = m_position - m_log.lineStart(line);
    const auto inLine = [this, column](qsizetype other) {
        return m_log.lineStart(other) + std::min(column, m_log.line(other).size());
    };
    const qsizetype lastLine = std::max<qsizetype>(0, m_log.lineCount() - 1);
    if (event->modifiers() & Qt::ShiftModifier) {
        const bool wholeText = event->modifiers() & Qt::ControlModifier;
        switch (event->key()) {
        case Qt::Key_Left:
            moveSelection(m_position - 1, true);
            return;
        case Qt::Key_Right:
            moveSelection(m_position + 1, true);
            return;
        case Qt::Key_Up:
            moveSelection(inLine(std::max<qsizetype>(0, line - 1)), true);
            return;
        case Qt::Key_Down:
            moveSelection(inLine(std::min(lastLine, line + 1)), true);
            return;
        case Qt::Key_Home:
            moveSelection(wholeText ? 0 : m_log.lineStart(line), true);
            return;
        case Qt::Key_End:
            moveSelection(wholeText ? m_log.text().size() : m_log.lineStart(line) + m_log.line(line).size(), true);
            return;
        default:
            break;
        }
    }
    if (event->modifiers() & Qt::ControlModifier && (event->key() == Qt::Key_Home || event->key() == Qt::Key_End)) {
        verticalScrollBar()->triggerAction(event->key() == Qt::Key_Home ? QAbstractSlider::SliderToMinimum
                                                                         : QAbstractSlider::SliderToMaximum);
        return;
    }
    // The arrows and pages scroll; what is typed goes nowhere.
    QAbstractScrollArea::keyPressEvent(event);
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

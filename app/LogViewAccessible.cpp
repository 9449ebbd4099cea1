#include "app/LogViewAccessible.h"

#include "app/LogView.h"
#include "run/ResultsLog.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <climits>

namespace {

// The piece between two boundaries of the kind that holds a column of a line.
std::pair<qsizetype, qsizetype> pieceOfLine(QTextBoundaryFinder::BoundaryType type, QStringView line,
                                            qsizetype column)
{
    QTextBoundaryFinder finder(type, line);
    finder.setPosition(column);
    const qsizetype start = finder.isAtBoundary() ? column : finder.toPreviousBoundary();
    finder.setPosition(start);
    const qsizetype end = finder.toNextBoundary();
    return {start, end < 0 ? line.size() : end};
}

QTextBoundaryFinder::BoundaryType finderType(QAccessible::TextBoundaryType type)
{
    switch (type) {
    case QAccessible::WordBoundary:
        return QTextBoundaryFinder::Word;
    case QAccessible::SentenceBoundary:
        return QTextBoundaryFinder::Sentence;
    default:
        return QTextBoundaryFinder::Grapheme;
    }
}

// Lines and paragraphs end before their line end; the smaller pieces reach no further.
bool endsBeforeLineEnd(QAccessible::TextBoundaryType type)
{
    return type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary
        || type == QAccessible::NoBoundary;
}

int offset(qsizetype shownPosition)
{
    return int(std::min<qsizetype>(shownPosition, INT_MAX));
}

} // namespace

LogViewAccessible::LogViewAccessible(LogView& view) : QAccessibleWidget(&view, QAccessible::EditableText) {}

QAccessibleInterface* LogViewAccessible::create(const QString& className, QObject* object)
{
    auto* view = qobject_cast<LogView*>(object);
    if (!view || className != QLatin1String(LogView::staticMetaObject.className()))
        return nullptr;
    return new LogViewAccessible(*view);
}

LogView& LogViewAccessible::view() const
{
    return *static_cast<LogView*>(widget());
}

const ResultsLog& LogViewAccessible::log() const
{
    return view().log();
}

QAccessible::State LogViewAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.selectableText = true;
    state.multiLine = true;
    return state;
}

QString LogViewAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Value)
        return view().shownText();
    return QAccessibleWidget::text(type);
}

void* LogViewAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void LogViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || selectionCount() == 0)
        return;
    *startOffset = offset(log().shownPosition(std::min(view().anchor(), view().cursorPosition())));
    *endOffset = offset(log().shownPosition(std::max(view().anchor(), view().cursorPosition())));
}

int LogViewAccessible::selectionCount() const
{
    return view().anchor() != view().cursorPosition() ? 1 : 0;
}

void LogViewAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void LogViewAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        view().setSelection(view().cursorPosition(), view().cursorPosition());
}

void LogViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        view().setSelection(log().position(startOffset), log().position(endOffset));
}

int LogViewAccessible::cursorPosition() const
{
    return offset(log().shownPosition(view().cursorPosition()));
}

void LogViewAccessible::setCursorPosition(int position)
{
    const qsizetype at = log().position(position);
    view().setSelection(at, at);
}

QString LogViewAccessible::text(int startOffset, int endOffset) const
{
    if (endOffset == -1)
        endOffset = characterCount();
    return log().shownText(startOffset, endOffset);
}

std::pair<int, int> LogViewAccessible::pieceAt(int at, QAccessible::TextBoundaryType boundaryType) const
{
    const ResultsLog& text = log();
    if (boundaryType == QAccessible::NoBoundary)
        return {0, characterCount()};
    const qsizetype position = text.position(at);
    const qsizetype line = text.lineAt(position);
    const qsizetype lineStart = text.shownPosition(text.lineStart(line));
    const QStringView lineText = text.line(line);
    if (boundaryType == QAccessible::LineBoundary) {
        const auto [from, to] = view().rowAt(position);
        return {offset(text.shownPosition(from)), offset(text.shownPosition(to))};
    }
    if (boundaryType == QAccessible::ParagraphBoundary)
        return {offset(lineStart), offset(lineStart + lineText.size())};
    const qsizetype column = at - lineStart;
    // The line end is a character of its own.
    if (column >= lineText.size())
        return {at, at + 1};
    const auto [from, to] = pieceOfLine(finderType(boundaryType), lineText, column);
    return {offset(lineStart + from), offset(lineStart + to)};
}

QString LogViewAccessible::piece(std::pair<int, int> bounds, int* startOffset, int* endOffset) const
{
    *startOffset = bounds.first;
    *endOffset = bounds.second;
    return text(bounds.first, bounds.second);
}

QString LogViewAccessible::textAtOffset(int at, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                        int* endOffset) const
{
    // As Qt's text interfaces count: -2 is the caret, -1 the end.
    const int count = characterCount();
    at = at == -2 ? cursorPosition() : at == -1 ? count : at;
    if (at < 0 || at > count) {
        *startOffset = *endOffset = -1;
        return QString();
    }
    if (at == count && !endsBeforeLineEnd(boundaryType))
        return piece({count, count}, startOffset, endOffset);
    return piece(pieceAt(at, boundaryType), startOffset, endOffset);
}

QString LogViewAccessible::textBeforeOffset(int at, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                            int* endOffset) const
{
    textAtOffset(at, boundaryType, startOffset, endOffset);
    if (*startOffset < 0)
        return QString();
    if (*startOffset == 0 || boundaryType == QAccessible::NoBoundary)
        return piece({0, 0}, startOffset, endOffset);
    return piece(pieceAt(*startOffset - 1, boundaryType), startOffset, endOffset);
}

QString LogViewAccessible::textAfterOffset(int at, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                           int* endOffset) const
{
    textAtOffset(at, boundaryType, startOffset, endOffset);
    const int count = characterCount();
    if (*startOffset < 0)
        return QString();
    int next = *endOffset;
    // A line's piece stops before its line end; the next one starts after it.
    if (endsBeforeLineEnd(boundaryType) && next < count && log().shownText(next, next + 1) == u"\n")
        ++next;
    if (next >= count || boundaryType == QAccessible::NoBoundary)
        return piece({count, count}, startOffset, endOffset);
    return piece(pieceAt(next, boundaryType), startOffset, endOffset);
}

int LogViewAccessible::characterCount() const
{
    return offset(log().shownSize());
}

QRect LogViewAccessible::characterRect(int at) const
{
    if (at < 0 || at >= characterCount())
        return QRect();
    const QRect inView = view().characterRect(log().position(at));
    return {view().viewport()->mapToGlobal(inView.topLeft()), inView.size()};
}

int LogViewAccessible::offsetAtPoint(const QPoint& point) const
{
    const QPoint inView = view().viewport()->mapFromGlobal(point);
    if (!view().viewport()->rect().contains(inView))
        return -1;
    return offset(log().shownPosition(view().positionAt(inView)));
}

void LogViewAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // The start wins where both do not fit.
    view().ensureVisible(log().position(endIndex));
    view().ensureVisible(log().position(startIndex));
}

QString LogViewAccessible::attributes(int at, int* startOffset, int* endOffset) const
{
    // One font, one colour: the whole text is one run without attributes of its own.
    const int count = characterCount();
    at = at == -2 ? cursorPosition() : at == -1 ? count : at;
    if (at < 0 || at > count) {
        *startOffset = *endOffset = -1;
        return QString();
    }
    *startOffset = 0;
    *endOffset = count;
    return QString();
}

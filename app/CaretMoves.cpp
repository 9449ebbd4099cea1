/*
 * Turns a key event into a move and a move into a text position, without moving the caret itself:
 * forKey() looks the key up in a table of Qt's standard keys, and target() works out where the
 * caret goes. Character and word moves go by the log's lines through inText() and boundaryFrom(),
 * row and page moves by the wrapped rows of LogRows. Positions count from the start of the whole
 * log, columns and boundaries from the start of one line.
 */
#include "app/CaretMoves.h"

#include "app/LogView.h"
#include "run/ResultsLog.h"

#include <QKeyEvent>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>

namespace CaretMoves {

namespace {

struct KeyPair
{
    QKeySequence::StandardKey moving;
    QKeySequence::StandardKey selecting;
    Move move;
};

constexpr std::array keys{
    KeyPair{QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Move::PreviousCharacter},
    KeyPair{QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Move::NextCharacter},
    KeyPair{QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, Move::PreviousWord},
    KeyPair{QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, Move::NextWord},
    KeyPair{QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Move::PreviousRow},
    KeyPair{QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Move::NextRow},
    KeyPair{QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, Move::PreviousPage},
    KeyPair{QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Move::NextPage},
    KeyPair{QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Move::StartOfRow},
    KeyPair{QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Move::EndOfRow},
    KeyPair{QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Move::StartOfText},
    KeyPair{QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Move::EndOfText},
};

// The nearest boundary of the kind after or before a column of a line (a whole
// character's, a word's start), or the line's end or start.
qsizetype boundaryFrom(QTextBoundaryFinder::BoundaryType type, QStringView line, qsizetype column, bool forward)
{
    QTextBoundaryFinder finder(type, line);
    finder.setPosition(column);
    const auto step = [&finder, forward] { return forward ? finder.toNextBoundary() : finder.toPreviousBoundary(); };
    // The finder gives -1 once it has run out of boundaries, which ends the loop. For words, the
    // end of a word is skipped: in "foo bar" the way on from 0 meets 3, where a word ends, and
    // stops at 4; after 4 no word starts, so the result is the line's size, 7.
    for (qsizetype at = step(); at >= 0; at = step()) {
        if (type != QTextBoundaryFinder::Word || finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
            return at;
    }
    return forward ? line.size() : 0;
}

// A character or word back or on, over a line end as over one character.
qsizetype inText(const ResultsLog& log, qsizetype position, Move move)
{
    const qsizetype line = log.lineAt(position);
    const qsizetype start = log.lineStart(line);
    const QStringView text = log.line(line);
    // A position beyond the line's text counts as its end.
    const qsizetype column = std::min(position - start, text.size());
    const auto type = move == Move::PreviousWord || move == Move::NextWord ? QTextBoundaryFinder::Word
                                                                           : QTextBoundaryFinder::Grapheme;
    if (move == Move::PreviousCharacter || move == Move::PreviousWord) {
        if (column > 0)
            return start + boundaryFrom(type, text, column, false);
        // From the line's start back to the end of the line before; on the first line the caret
        // stays.
        return line > 0 ? log.lineStart(line - 1) + log.line(line - 1).size() : start;
    }
    if (column < text.size())
        return start + boundaryFrom(type, text, column, true);
    return line + 1 < log.lineCount() ? log.lineStart(line + 1) : start + column;
}

} // namespace

std::optional<Key> forKey(const QKeyEvent& event)
{
    for (const KeyPair& pair : keys) {
        // Both bindings of a pair share one move; a match with the selecting one sets select.
        if (event.matches(pair.moving) || event.matches(pair.selecting))
            return Key{pair.move, event.matches(pair.selecting)};
    }
    return std::nullopt;
}

qsizetype target(const LogView& view, Move move)
{
    const qsizetype position = view.cursorPosition();
    const LogRows& rows = view.rows();
    const qsizetype row = rows.rowOf(position);
    // Not below 0, so that the limits below hold for an empty log too.
    const qsizetype lastRow = std::max<qsizetype>(0, rows.count() - 1);
    // Up and down keep to where the caret stands in the box.
    const auto inRow = [&rows, position](qsizetype other) { return rows.positionAt(other, rows.xOf(position)); };
    switch (move) {
    case Move::PreviousCharacter:
    case Move::NextCharacter:
    case Move::PreviousWord:
    case Move::NextWord:
        return inText(view.log(), position, move);
    case Move::PreviousRow:
        return row > 0 ? inRow(row - 1) : position;
    case Move::NextRow:
        return row < lastRow ? inRow(row + 1) : position;
    case Move::PreviousPage:
        // A page up from row 3 with 10 rows visible would lead to -7 and stops at row 0, at the
        // same x.
        return inRow(std::max<qsizetype>(0, row - view.visibleRows()));
    case Move::NextPage:
        return inRow(std::min(lastRow, row + view.visibleRows()));
    case Move::StartOfRow:
        return rows.bounds(row).first;
    // In a row with the bounds 10 and 20 that goes on, 20 already belongs to the next row, so the
    // caret goes to 19.
    case Move::EndOfRow:
        // Where a row goes on below, before its last character (a blank, mostly).
        return rows.bounds(row).second - (rows.continues(row) ? 1 : 0);
    case Move::StartOfText:
        return 0;
    case Move::EndOfText:
        return view.log().text().size();
    }
    return position;
}

} // namespace CaretMoves

#pragma once

#include <QtGlobal>

#include <optional>

class LogView;
class QKeyEvent;

// Where the keys of a read-only text box take the results box's caret: by characters
// and words within the log's lines, by rows and pages as the box shows them, and to
// either end of the text.
namespace CaretMoves {

enum class Move {
    PreviousCharacter, NextCharacter, PreviousWord, NextWord, PreviousRow, NextRow,
    PreviousPage, NextPage, StartOfRow, EndOfRow, StartOfText, EndOfText
};

struct Key
{
    Move move;
    bool select; // with Shift: the selection goes along
};

// The move a key asks for, in the platform's binding, if it asks for one.
std::optional<Key> forKey(const QKeyEvent& event);
// Where the move takes the caret from where it stands.
qsizetype target(const LogView& view, Move move);

} // namespace CaretMoves

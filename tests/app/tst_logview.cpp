/*
 * Drives the log box the way a screen reader and a keyboard user would, and compares what each of
 * them gets with the log's text. Each test builds its own box, appends text to the log, and then
 * queries the accessible text interface or sends keys to the view. Two ways of counting run
 * through the tests: positions in the log count CR and LF separately, while offsets for screen
 * readers follow the shown text, where a line end is one character. The mock reader collects the
 * events the view sends, so tests can also compare which changes were announced and in what order.
 */
#include "app/LogView.h"
#include "run/ResultsLog.h"
#include "tests/mock/ScreenReader.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Two lines and the empty one after the last line end, as a run leaves the log.
const QString twoLines = u"ab c\u00FCd\r\nef \U0001D11E\r\n"_s; // shown: "ab cüd\nef 𝄞\n", 13 characters

// The box as a screen reader finds it, with what was sent to screen readers about it.
struct Box
{
    // The members are complete before this body runs, so the mock reader is already there when the
    // view is resized and shown.
    Box()
    {
        // The fixed width makes the layout predictable: the lines of twoLines fit in one row each,
        // while the 299 characters in longLinesWrap need more than two rows.
        view.resize(457, 137);
        // A child of a hidden widget never counts as visible, so without this the scroll bar check
        // in longLinesWrap would pass whatever the layout did.
        view.show();
    }

    // QAccessible keeps ownership of the interface it returns, so callers use the pointer and do
    // not delete it.
    QAccessibleInterface* accessible() { return QAccessible::queryAccessibleInterface(&view); }
    // Needs an accessible interface to exist; readOnlyTextForScreenReaders verifies that pointer,
    // and this one, before it uses them.
    QAccessibleTextInterface* text() { return accessible()->textInterface(); }

    // The order of these three matters: the view is built on the log and the reader on the view,
    // and they are destroyed the other way round.
    ResultsLog log;
    LogView view{log};
    ScreenReader reader{view};
};

// "text@start" for a piece of text and where it starts.
QString piece(const QString& text, int start)
{
    // Joining both into one string lets a single QCOMPARE check text and position together: "b" at
    // 1 becomes "b@1", an empty piece at the end "@13", and a refused query "@-1".
    return u"%1@%2"_s.arg(text).arg(start);
}

} // namespace

class TestLogView : public QObject
{
    Q_OBJECT

private slots:
    void readOnlyTextForScreenReaders();
    void textAtOffsets_data();
    void textAtOffsets();
    void caretAndSelection();
    void charactersWhereTheyAreDrawn();
    void appendedTextIsAnnounced_data();
    void appendedTextIsAnnounced();
    void keysMoveTheCaret_data();
    void keysMoveTheCaret();
    void longLinesWrap();
};

// Checks what the box says about itself: the role is that of a text field, and the state adds that
// it can be focused and selected from but not edited.
void TestLogView::readOnlyTextForScreenReaders()
{
    Box box;
    box.log.append(twoLines);
    QAccessibleInterface* accessible = box.accessible();
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QVERIFY(accessible->state().readOnly);
    QVERIFY(accessible->state().multiLine);
    QVERIFY(accessible->state().selectableText);
    QVERIFY(!accessible->state().editable);
    QVERIFY(accessible->state().focusable);
    // Each CR LF has become one line feed, so the 15 characters of the log are 13 here; the
    // character beyond the basic plane still counts as two.
    const QString shown = u"ab c\u00FCd\nef \U0001D11E\n"_s;
    QCOMPARE(accessible->text(QAccessible::Value), shown);
    QVERIFY(box.text());
    QCOMPARE(box.text()->characterCount(), shown.size());
    // An end of -1 stands for the end of the text.
    QCOMPARE(box.text()->text(0, -1), shown);
    // The end offset is exclusive: 3 to 9 gives the six characters at 3 to 8, with the line end at
    // 6 as one of them.
    QCOMPARE(box.text()->text(3, 9), u"c\u00FCd\nef"_s);
}

// Each row asks three questions about one offset: the piece around it, the one before and the one
// after. The values must follow the order of the columns below.
void TestLogView::textAtOffsets_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QAccessible::TextBoundaryType>("boundary");
    QTest::addColumn<QString>("at");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    // Offsets count as the box shows the text: "ab cüd\nef 𝄞\n" (the last character two).
    QTest::newRow("character") << 1 << QAccessible::CharBoundary << piece(u"b"_s, 1) << piece(u"a"_s, 0)
                               << piece(u" "_s, 2);
    QTest::newRow("character, umlaut") << 4 << QAccessible::CharBoundary << piece(u"\u00FC"_s, 4)
                                       << piece(u"c"_s, 3) << piece(u"d"_s, 5);
    // The surrogate pair takes offsets 10 and 11 and is one piece, so the next character starts at
    // 12, not at 11.
    QTest::newRow("character beyond the basic plane")
        << 10 << QAccessible::CharBoundary << piece(u"\U0001D11E"_s, 10) << piece(u" "_s, 9) << piece(u"\n"_s, 12);
    QTest::newRow("character at a line end") << 6 << QAccessible::CharBoundary << piece(u"\n"_s, 6)
                                             << piece(u"d"_s, 5) << piece(u"e"_s, 7);
    // Offset 13 equals the character count and is still valid: there is no character there, but
    // the line end at 12 comes before it.
    QTest::newRow("character at the end") << 13 << QAccessible::CharBoundary << piece(QString(), 13)
                                          << piece(u"\n"_s, 12) << piece(QString(), 13);
    // Blanks and line ends are pieces of their own between words, so the neighbours of the word at
    // 3 are the blank at 2 and the line end at 6, not the words beyond them.
    QTest::newRow("word") << 4 << QAccessible::WordBoundary << piece(u"c\u00FCd"_s, 3) << piece(u" "_s, 2)
                          << piece(u"\n"_s, 6);
    // With nothing before the first piece, the answer is empty and placed at 0, which differs from
    // the -1 of an invalid offset.
    QTest::newRow("first word") << 0 << QAccessible::WordBoundary << piece(u"ab"_s, 0) << piece(QString(), 0)
                                << piece(u" "_s, 2);
    QTest::newRow("line") << 4 << QAccessible::LineBoundary << piece(u"ab c\u00FCd"_s, 0) << piece(QString(), 0)
                          << piece(u"ef \U0001D11E"_s, 7);
    // The line end at 6 belongs to the line it ends, so the answers are the same as for offset 4,
    // and the line's text leaves the line end out.
    QTest::newRow("line at its end") << 6 << QAccessible::LineBoundary << piece(u"ab c\u00FCd"_s, 0)
                                     << piece(QString(), 0) << piece(u"ef \U0001D11E"_s, 7);
    // The text ends with a line end, so an empty line follows the second one; it starts at 13.
    QTest::newRow("second line") << 8 << QAccessible::LineBoundary << piece(u"ef \U0001D11E"_s, 7)
                                 << piece(u"ab c\u00FCd"_s, 0) << piece(QString(), 13);
    QTest::newRow("empty last line") << 13 << QAccessible::LineBoundary << piece(QString(), 13)
                                     << piece(u"ef \U0001D11E"_s, 7) << piece(QString(), 13);
    // Both lines fit in one row here, so paragraphs and lines come out alike; longLinesWrap covers
    // the case where they differ.
    QTest::newRow("paragraph") << 9 << QAccessible::ParagraphBoundary << piece(u"ef \U0001D11E"_s, 7)
                               << piece(u"ab c\u00FCd"_s, 0) << piece(QString(), 13);
    QTest::newRow("whole text") << 3 << QAccessible::NoBoundary << piece(u"ab c\u00FCd\nef \U0001D11E\n"_s, 0)
                                << piece(QString(), 0) << piece(QString(), 13);
    // The offset -2 means wherever the caret is. In a fresh box the caret is at 0, so the answers
    // equal those of the row for the first word.
    QTest::newRow("the caret") << -2 << QAccessible::WordBoundary << piece(u"ab"_s, 0) << piece(QString(), 0)
                               << piece(u" "_s, 2);
    // The first offset past the valid range of 0 to 13: all three queries give an empty text and a
    // start of -1.
    QTest::newRow("beyond the end") << 14 << QAccessible::CharBoundary << piece(QString(), -1)
                                    << piece(QString(), -1) << piece(QString(), -1);
}

void TestLogView::textAtOffsets()
{
    QFETCH(int, offset);
    QFETCH(QAccessible::TextBoundaryType, boundary);
    QFETCH(QString, at);
    QFETCH(QString, before);
    QFETCH(QString, after);

    Box box;
    box.log.append(twoLines);
    QAccessibleTextInterface* text = box.text();
    using Query = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int*, int*) const;
    // Runs one of the three queries through a member pointer, so they share the same check. When
    // the reported range does not hold the returned text, the result becomes "x but y", which
    // matches no expected piece and shows both in the failure.
    const auto found = [&](Query query) {
        int start = 0;
        int end = 0;
        const QString got = (text->*query)(offset, boundary, &start, &end);
        // What it says the piece is, is what it gives.
        if (start >= 0 && text->text(start, end) != got)
            return u"%1 but %2"_s.arg(got, text->text(start, end));
        return piece(got, start);
    };
    QCOMPARE(found(&QAccessibleTextInterface::textAtOffset), at);
    QCOMPARE(found(&QAccessibleTextInterface::textBeforeOffset), before);
    QCOMPARE(found(&QAccessibleTextInterface::textAfterOffset), after);
}

// Moves the caret and the selection through the accessible interface and by keyboard, checks both
// ways of counting after each step, and at the end the events the steps caused.
void TestLogView::caretAndSelection()
{
    Box box;
    box.log.append(twoLines);
    QAccessibleTextInterface* text = box.text();
    QCOMPARE(text->selectionCount(), 0);
    QCOMPARE(text->cursorPosition(), 0);

    // Offsets as shown, positions in the log's own text with its CR LF.
    text->setSelection(0, 4, 9);
    // The selected text comes with the line end as shown, as one line feed, although the range
    // covers CR and LF in the log.
    QCOMPARE(box.view.selectedText(), u"\u00FCd\nef"_s);
    QCOMPARE(box.view.anchor(), 4);
    // Shown offset 9 lies behind one line end, which has one character more in the log, so the
    // position is 10. The anchor at 4 lies before it and stays the same.
    QCOMPARE(box.view.cursorPosition(), 10);
    int start = 0;
    int end = 0;
    text->selection(0, &start, &end);
    QCOMPARE(QList<int>({start, end, text->selectionCount(), text->cursorPosition()}), QList<int>({4, 9, 1, 9}));

    // Placing the caret drops the selection. Shown offset 7 is the start of the second line,
    // position 8 in the log.
    text->setCursorPosition(7);
    QCOMPARE(text->selectionCount(), 0);
    QCOMPARE(box.view.cursorPosition(), 8);
    box.view.setFocus();
    // Shift keeps the anchor at 7 while End moves the caret before the line end at 12: the line's
    // five code units start at 7.
    QTest::keyClick(&box.view, Qt::Key_End, Qt::ShiftModifier);
    text->selection(0, &start, &end);
    QCOMPARE(QList<int>({start, end, text->cursorPosition()}), QList<int>({7, 12, 12}));
    text->removeSelection(0);
    QCOMPARE(QList<int>({text->selectionCount(), text->cursorPosition()}), QList<int>({0, 12}));

    // A change of the selection is told before the caret's new place. The last step removes the
    // selection but leaves the caret at 12, so no further caret event follows.
    QCOMPARE(box.reader.heard, QStringList({u"selected 4-9"_s, u"caret 9"_s, u"selected 7-7"_s, u"caret 7"_s,
                                      u"selected 7-12"_s, u"caret 12"_s, u"selected 12-12"_s}));
}

// Takes each shown character to its rectangle and a point in that rectangle back to its offset;
// the two directions must agree, for line ends too.
void TestLogView::charactersWhereTheyAreDrawn()
{
    Box box;
    box.log.append(twoLines);
    QAccessibleTextInterface* text = box.text();
    int start = 0;
    // The step goes to the end the interface reports rather than to the next offset, so the
    // surrogate pair at 10 is visited once and the loop goes on at 12.
    for (int offset = 0, end = 0; offset < text->characterCount(); offset = end) {
        text->textAtOffset(offset, QAccessible::CharBoundary, &start, &end);
        const QRect character = text->characterRect(offset);
        QVERIFY2(character.isValid(), qPrintable(QString::number(offset)));
        QVERIFY(box.accessible()->rect().contains(character.topLeft()));
        // The middle of the character's left half: the character itself.
        const QPoint inside = character.topLeft() + QPoint(character.width() / 4, character.height() / 2);
        QCOMPARE(text->offsetAtPoint(inside), offset);
    }
    // The character count is a valid caret place but holds no character, so its rectangle is null.
    QCOMPARE(text->characterRect(text->characterCount()), QRect());
    // A point up and to the left of the box hits nothing, and the answer is -1 rather than the
    // nearest character.
    QCOMPARE(text->offsetAtPoint(box.accessible()->rect().topLeft() - QPoint(5, 5)), -1);
}

// Events give the kind, the shown offset and the text, or for a removal the start and end: "Start"
// and its line end make "removed 0 6".
void TestLogView::appendedTextIsAnnounced_data()
{
    QTest::addColumn<QStringList>("frames"); // what each frame appends, its pieces split by |
    QTest::addColumn<QStringList>("events");

    QTest::newRow("a line") << QStringList{u"Start\r\n"_s} << QStringList{u"inserted 0 Start\n"_s};
    // Three appends without a return to the event loop between them are told together, as one
    // insertion.
    QTest::newRow("one frame, one announcement")
        << QStringList{u"Start\r\n|Prüfe 'a.de'.....|frei\r\n"_s}
        << QStringList{u"inserted 0 Start\nPrüfe 'a.de'.....frei\n"_s};
    // The first frame leaves 17 characters without a line end, so the rest of the line is
    // announced at offset 17 and the beginning is not repeated.
    QTest::newRow("check line completed in the next frame")
        << QStringList{u"Prüfe 'a.de'....."_s, u"frei\r\n"_s}
        << QStringList{u"inserted 0 Prüfe 'a.de'....."_s, u"inserted 17 frei\n"_s};
    QTest::newRow("cleared for the next run")
        << QStringList{u"Start\r\n"_s, u"<clear>|Start\r\n"_s}
        << QStringList{u"inserted 0 Start\n"_s, u"removed 0 6"_s, u"inserted 0 Start\n"_s};
}

void TestLogView::appendedTextIsAnnounced()
{
    QFETCH(QStringList, frames);
    QFETCH(QStringList, events);

    Box box;
    for (const QString& frame : frames) {
        // Remembers how many events there were, so the wait below cannot be satisfied by those of
        // an earlier frame.
        const qsizetype before = box.reader.heard.size();
        for (const QString& text : frame.split(u'|')) {
            if (text == u"<clear>")
                box.log.clear();
            else
                box.log.append(text);
        }
        // The wait runs the event loop, which ends the frame. The last event must be an insertion
        // because a frame that clears first also reports a removal, and stopping at that one could
        // miss the new text.
        QTRY_VERIFY(box.reader.heard.size() > before && box.reader.heard.last().startsWith(u"inserted"));
    }
    // Comparing the whole list also catches surplus events, such as one for each piece of a frame.
    QCOMPARE(box.reader.heard, events);
    QCOMPARE(box.text()->text(0, -1), box.view.shownText());
}

// A plain key leaves anchor and position equal; with Shift the anchor stays at "from" and only the
// position moves.
void TestLogView::keysMoveTheCaret_data()
{
    QTest::addColumn<int>("from"); // positions in the log: "ab cüd\r\nef 𝄞\r\n"
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");

    QTest::newRow("right") << 1 << QKeySequence(Qt::Key_Right) << 2 << 2;
    QTest::newRow("left") << 1 << QKeySequence(Qt::Key_Left) << 0 << 0;
    // CR and LF are passed in one step, from 6 to 8, so the caret does not stop between them at 7.
    QTest::newRow("right over a line end") << 6 << QKeySequence(Qt::Key_Right) << 8 << 8;
    QTest::newRow("left over a line end") << 8 << QKeySequence(Qt::Key_Left) << 6 << 6;
    // The pair takes positions 11 and 12, so the caret goes to 13 and does not land inside the
    // character.
    QTest::newRow("right over a surrogate pair") << 11 << QKeySequence(Qt::Key_Right) << 13 << 13;
    // A step by words ends at the start of the next word, past the blank at 2.
    QTest::newRow("next word") << 0 << QKeySequence(Qt::CTRL | Qt::Key_Right) << 3 << 3;
    QTest::newRow("previous word") << 5 << QKeySequence(Qt::CTRL | Qt::Key_Left) << 3 << 3;
    QTest::newRow("down") << 0 << QKeySequence(Qt::Key_Down) << 8 << 8;
    QTest::newRow("up") << 8 << QKeySequence(Qt::Key_Up) << 0 << 0;
    // With no line above, the caret keeps its place instead of jumping to the start.
    QTest::newRow("up in the first line") << 2 << QKeySequence(Qt::Key_Up) << 2 << 2;
    QTest::newRow("end") << 1 << QKeySequence(Qt::Key_End) << 6 << 6;
    QTest::newRow("home") << 10 << QKeySequence(Qt::Key_Home) << 8 << 8;
    QTest::newRow("end of text") << 1 << QKeySequence(Qt::CTRL | Qt::Key_End) << 15 << 15;
    QTest::newRow("select to the line end") << 1 << QKeySequence(Qt::SHIFT | Qt::Key_End) << 1 << 6;
    QTest::newRow("select a line down") << 0 << QKeySequence(Qt::SHIFT | Qt::Key_Down) << 0 << 8;
    QTest::newRow("select a word back") << 5 << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Left) << 5 << 3;
    QTest::newRow("select to the start") << 9 << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Home) << 9 << 0;
    QTest::newRow("select all") << 9 << QKeySequence(QKeySequence::SelectAll) << 0 << 15;
    // The key must change neither the caret nor, as the test's last check shows, the log.
    QTest::newRow("typing moves nothing") << 9 << QKeySequence(Qt::Key_X) << 9 << 9;
}

void TestLogView::keysMoveTheCaret()
{
    QFETCH(int, from);
    QFETCH(QKeySequence, keys);
    QFETCH(int, anchor);
    QFETCH(int, position);

    Box box;
    box.log.append(twoLines);
    // An empty selection puts anchor and caret on the same position.
    box.view.setSelection(from, from);
    box.view.setFocus();
    QTest::keySequence(&box.view, keys);
    QCOMPARE(QList<qsizetype>({box.view.anchor(), box.view.cursorPosition()}), QList<qsizetype>({anchor, position}));
    // Runs for each row, so none of the keys may alter the log, whose line ends stay CR LF.
    QCOMPARE(box.log.text(), twoLines);
}

// Wraps one long line and checks that screen readers and keys go by the rows it is drawn in.
void TestLogView::longLinesWrap()
{
    Box box;
    // Sixty times "Wort " without the last blank is 299 characters. It follows "kurz" and a line
    // end, so it starts at 5 as shown and at 6 in the log.
    const QString line = u"Wort "_s.repeated(60).trimmed();
    box.log.append(u"kurz\r\n"_s + line + u"\r\nkurz"_s);
    QAccessibleTextInterface* text = box.text();
    QVERIFY(!box.view.horizontalScrollBar()->isVisible());

    // A screen reader's lines are the rows, its paragraphs the log's lines.
    int start = 0;
    int end = 0;
    QCOMPARE(text->textAtOffset(5, QAccessible::ParagraphBoundary, &start, &end), line);
    QStringList rows;
    // Goes on from each row's reported end, so the collected rows must follow one another; a row's
    // trailing blank is part of it.
    for (int at = 5; at < 5 + line.size(); at = end)
        rows << text->textAtOffset(at, QAccessible::LineBoundary, &start, &end);
    // More than two rows are needed so that there is a middle one, which is wrapped at both ends.
    QVERIFY(rows.size() > 2);
    // Joined without separators, the rows must give the line again: nothing lost, nothing given
    // twice.
    QCOMPARE(rows.join(QString()), line);
    for (const QString& row : rows.first(rows.size() - 1))
        QVERIFY2(row.startsWith(u"Wort"_s) && row.endsWith(u"Wort "_s), qPrintable(row));
    QCOMPARE(text->textAfterOffset(5, QAccessible::LineBoundary, &start, &end), rows[1]);
    // The offset is the first of the second row, so the piece before it is the whole first row.
    QCOMPARE(text->textBeforeOffset(5 + rows[0].size(), QAccessible::LineBoundary, &start, &end), rows[0]);

    // The keys go by rows too; the end of a row is before its last blank.
    box.view.setSelection(7, 7);
    QTest::keyClick(&box.view, Qt::Key_End);
    // Position 6 plus the row's length is already the start of the next row, so End has to stop
    // one earlier to stay in this one.
    QCOMPARE(box.view.cursorPosition(), 6 + rows[0].size() - 1);
    // Home brings the caret to column 0, so Down must arrive exactly at the second row's first
    // character.
    QTest::keyClick(&box.view, Qt::Key_Home);
    QTest::keyClick(&box.view, Qt::Key_Down);
    QCOMPARE(box.view.cursorPosition(), 6 + rows[0].size());
    const QRect first = box.view.characterRect(6);
    const QRect second = box.view.characterRect(6 + rows[0].size());
    QCOMPARE(second.left(), first.left());
    // QRect::bottom() is the last line of pixels inside the rectangle, so a row that follows
    // without a gap starts one below it.
    QCOMPARE(second.top(), first.bottom() + 1);
    // Even the blank at the end of a row lies within the visible width; it does not hang over the
    // edge.
    QVERIFY(box.view.characterRect(6 + rows[0].size() - 1).right() < box.view.viewport()->width());
}

// The view is a widget, so this main creates a QApplication. The .moc file is included because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestLogView)
#include "tst_logview.moc"

#pragma once

#include <QFontMetricsF>
#include <QHash>
#include <QList>
#include <QVarLengthArray>

#include <utility>
#include <vector>

class ResultsLog;

// Where the log's lines break into the rows a box of some width shows: a line wider
// than the box goes on in the rows below, broken after a blank or a hyphen where it
// can be, as a text box wraps it. Nothing is kept for a line that fits, most of them;
// for one that wraps, eight bytes. A line is measured by adding up its characters'
// widths: Qt's own layout of every line would cost fifty times as much, and kerning
// only makes a line narrower than the sum, so that a row never reaches beyond the box.
// Within a row, Qt's own layout says where a position is drawn. What the log appends
// is taken in when rows are next asked for: once a frame in a run, not once an answer.
class LogRows
{
public:
    explicit LogRows(const ResultsLog& log);

    // Lays out every line anew for rows that wide, in that font.
    void setWidth(qreal width, const QFontMetricsF& metrics);
    // The log was cleared.
    void clear();

    qsizetype count() const;
    // The row a position of the log's text is shown in; a position where a line
    // breaks starts the next row.
    qsizetype rowOf(qsizetype position) const;
    // Where a row starts and ends in the log's text; the line end is no part of it.
    std::pair<qsizetype, qsizetype> bounds(qsizetype row) const;
    // Whether a line goes on in the row after this one.
    bool continues(qsizetype row) const;
    // How far into its row a position is drawn.
    qreal xOf(qsizetype position) const;
    // The position in a row nearest to an x into it: between whole characters, and
    // before the row's last one where its line goes on below.
    qsizetype positionAt(qsizetype row, qreal x) const;

private:
    // Eight bytes a line that wraps.
    struct Wrapped
    {
        qint32 line;
        qint32 extraRows; // beyond one a line, for this line and all before it
    };
    using Breaks = QVarLengthArray<qsizetype, 4>;

    // Takes in what the log appended since, and the growth of its last line.
    void follow() const;
    // Where the rows after a line's first one start, as columns of the line.
    Breaks breaks(QStringView line) const;
    qreal advance(QStringView text, qsizetype at) const;
    qsizetype extraRowsBefore(qsizetype line) const;
    qsizetype rowsOf(qsizetype line) const;
    // The line a row belongs to and which of the line's rows it is.
    std::pair<qsizetype, qsizetype> lineOfRow(qsizetype row) const;

    const ResultsLog& m_log;
    qreal m_width = 0;
    QFontMetricsF m_metrics;
    // A character's width, measured once: the basic plane at hand, the rest looked up.
    mutable std::vector<float> m_advances;
    mutable QHash<char32_t, qreal> m_wideAdvances;
    mutable QList<Wrapped> m_wrapped;
    mutable qsizetype m_followedLines = 0;
    mutable qsizetype m_followedSize = 0;
};

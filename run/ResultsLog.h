#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringView>

// The results log: the one store of its exact text (CR LF line ends), which the log
// file and the editor view read, and where each of its lines starts, for whatever
// shows them. Whatever shows it follows the two signals.
class ResultsLog : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    const QString& text() const { return m_text; }
    void clear();
    void append(const QString& text);

    // After a line end comes a line, empty until more is appended, as a text box shows
    // it; an empty log has none.
    qsizetype lineCount() const { return m_text.isEmpty() ? 0 : m_lineStarts.size(); }
    // Where the line starts in text().
    qsizetype lineStart(qsizetype line) const { return m_lineStarts[line]; }
    // Without its line end.
    QStringView line(qsizetype line) const;
    // The line a position of text() lies in; a line end belongs to the line it ends.
    qsizetype lineAt(qsizetype position) const;

    // The text as a box shows it, the clipboard gets it and a screen reader counts it:
    // each CR LF one line end. Positions convert both ways; one inside a CR LF is the
    // line end.
    qsizetype shownSize() const;
    qsizetype shownPosition(qsizetype position) const;
    qsizetype position(qsizetype shownPosition) const;
    // Between two shown positions.
    QString shownText(qsizetype from, qsizetype to) const;

signals:
    void cleared();
    void appended();

private:
    qsizetype shownLineStart(qsizetype line) const;

    QString m_text;
    // Eight bytes a line: a tenth of what the text itself holds.
    QList<qsizetype> m_lineStarts{0};
    // The lines after a line feed with no carriage return before it. The log writes
    // CR LF only, so this stays empty unless a text from outside brings one.
    QList<qsizetype> m_afterBareLineFeed;
};

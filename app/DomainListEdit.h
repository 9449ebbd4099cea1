#pragma once

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>

// The domain list. The widget keeps its lines its own way; to the rest of the
// program its text has CR LF between lines, in both directions.
class DomainListEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit DomainListEdit(QWidget* parent = nullptr);

    // The whole list, the lines still being appended included.
    QString crlfText() const;
    // Appends at the very end without moving the user's cursor, undone in one step. A
    // long text goes in a slice at a time, each in an event of its own, so that the
    // window stays responsive: one insertion of a million lines took seconds. The box
    // is read-only until then.
    void appendCrlfText(const QString& text);
    bool isFilling() const { return !m_pending.isEmpty(); }

signals:
    // While a long text goes in: how much of it, in percent; 100 once it is all in.
    void filling(int percent);

private:
    void fillSlice();
    // The slice of the pending text from m_taken on, at least chars long and ending
    // with a line, or the rest.
    qsizetype sliceEnd(qsizetype chars) const;
    void insert(QStringView text, bool joinPrevious);
    void finishFilling();

    // Still to go in, from m_taken on.
    QString m_pending;
    qsizetype m_taken = 0;
    qsizetype m_sliceChars;
    bool m_wasReadOnly = false;
    QTimer m_fill;
};

#pragma once

#include <QString>
#include <QStringList>

// The work list: entries separated by CR LF, consumed from the front, and names
// put back in front by a wildcard expansion. Neither taking nor putting back copies
// the rest of the list: the consumed front of the buffer is reused for what is put
// back, and when it is too small the buffer grows with room to spare.
class WorkList
{
public:
    void setText(const QString& text);
    void clear();

    QString text() const { return m_buffer.sliced(m_head); }
    qsizetype length() const { return m_buffer.size() - m_head; }
    bool isEmpty() const { return length() == 0; }

    // The text up to the first CR LF (or all of it), without that CR LF.
    QString takeFirst();
    // The first count entries as takeFirst would give them, left where they are.
    QStringList first(qsizetype count) const;
    // The new text is line followed by the text before.
    void prepend(QStringView line);

private:
    QString m_buffer;
    qsizetype m_head = 0;
};

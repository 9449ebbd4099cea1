#include "app/DomainListEdit.h"

#include "app/VerticalScrollBar.h"

#include <algorithm>

namespace {

// Shorter texts go in at once, as they always did.
constexpr qsizetype firstSlice = 64 * 1024;
// What one slice may take: well below what a user notices as a stall.
constexpr qint64 sliceNanoseconds = 25'000'000;

} // namespace

DomainListEdit::DomainListEdit(QWidget* parent)
    : QPlainTextEdit(parent), m_sliceChars(firstSlice)
{
    setTabChangesFocus(true);
    VerticalScrollBar::showAlways(*this);
    m_fill.setSingleShot(true);
    m_fill.setInterval(0);
    connect(&m_fill, &QTimer::timeout, this, &DomainListEdit::fillSlice);
}

QString DomainListEdit::crlfText() const
{
    // Whoever reads the list, a run above all, gets all of it.
    if (isFilling())
        const_cast<DomainListEdit*>(this)->finishFilling();
    // Not toPlainText(): that also makes blanks of no-break spaces, but the entries go to
    // the run as they are. In the raw text the box's own line breaks are U+2029, and every
    // CR or LF that came in became one of them; Shift+Enter and a pasted U+2028 start a new
    // line on screen too, so they end an entry like any other line break.
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
    text.replace(QChar::LineSeparator, QLatin1String("\r\n"));
    return text;
}

void DomainListEdit::appendCrlfText(const QString& text)
{
    // The box takes CR LF for one line break: no pass over the text beforehand, which
    // for a long one took longer than a slice.
    if (isFilling()) {
        // After what is still to go in, in the order the imports came.
        m_pending.append(text);
        return;
    }
    if (text.size() <= firstSlice) {
        insert(text, false);
        return;
    }
    m_pending = text;
    m_taken = 0;
    m_wasReadOnly = isReadOnly();
    // Typing now would land between two slices.
    setReadOnly(true);
    fillSlice();
}

void DomainListEdit::fillSlice()
{
    QElapsedTimer took;
    took.start();
    const qsizetype end = sliceEnd(m_sliceChars);
    insert(QStringView(m_pending).sliced(m_taken, end - m_taken), m_taken > 0);
    m_taken = end;
    // The next slice as large as fits the time; the box's cost grows with its size.
    const qint64 nanoseconds = std::max<qint64>(took.nsecsElapsed(), 1);
    m_sliceChars = std::clamp<qsizetype>(qsizetype(double(m_sliceChars) * sliceNanoseconds / nanoseconds),
                                         4 * 1024, 4 * 1024 * 1024);
    if (m_taken < m_pending.size()) {
        emit filling(int(100 * m_taken / m_pending.size()));
        m_fill.start();
        return;
    }
    finishFilling();
}

qsizetype DomainListEdit::sliceEnd(qsizetype chars) const
{
    if (m_taken + chars >= m_pending.size())
        return m_pending.size();
    const qsizetype newline = m_pending.indexOf(u'\n', m_taken + chars);
    return newline < 0 ? m_pending.size() : newline + 1;
}

void DomainListEdit::insert(QStringView text, bool joinPrevious)
{
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    // One import, one step of Undo, however many slices it took.
    if (joinPrevious)
        end.joinPreviousEditBlock();
    else
        end.beginEditBlock();
    end.insertText(text.toString());
    end.endEditBlock();
}

void DomainListEdit::finishFilling()
{
    m_fill.stop();
    if (m_taken < m_pending.size())
        insert(QStringView(m_pending).sliced(m_taken), m_taken > 0);
    m_pending.clear();
    m_taken = 0;
    m_sliceChars = firstSlice;
    setReadOnly(m_wasReadOnly);
    emit filling(100);
}

#include "app/DomainListEdit.h"

#include "app/VerticalScrollBar.h"

DomainListEdit::DomainListEdit(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    VerticalScrollBar::showAlways(*this);
}

QString DomainListEdit::crlfText() const
{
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
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(lines);
}

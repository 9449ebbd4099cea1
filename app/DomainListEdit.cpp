#include "app/DomainListEdit.h"

DomainListEdit::DomainListEdit(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
}

QString DomainListEdit::crlfText() const
{
    QString text = toPlainText();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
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

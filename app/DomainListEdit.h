#pragma once

#include <QPlainTextEdit>

// The domain list. The widget keeps its lines its own way; to the rest of the
// program its text has CR LF between lines, in both directions.
class DomainListEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit DomainListEdit(QWidget* parent = nullptr);

    QString crlfText() const;
    // Appends at the very end, in one insertion, without moving the user's cursor.
    void appendCrlfText(const QString& text);
};

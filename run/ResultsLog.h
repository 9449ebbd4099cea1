#pragma once

#include <QObject>
#include <QString>

// The results log: the one store of its exact text (CR LF line ends), which the log
// file and the editor view read. Whatever shows it follows the two signals.
class ResultsLog : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    const QString& text() const { return m_text; }
    void clear();
    void append(const QString& text);

signals:
    void cleared();
    void appended(const QString& text);

private:
    QString m_text;
};

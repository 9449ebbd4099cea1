#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>

// A WHOIS reply read line by line, the way registries vary it: blanks and case
// around "key: value" do not count, and a key whose value stands indented on the
// next line (".as" writes "Domain:" and the name below it) reads as one line.
class WhoisReply
{
public:
    explicit WhoisReply(const QByteArray& reply);

    // Each of pattern's lines, with "%1" made name, is a whole line of the reply
    // (without regard to case).
    bool hasLines(QLatin1StringView pattern, const QString& name) const;
    // Anywhere in the reply, with every run of white space made one blank.
    bool contains(QLatin1StringView text) const;
    // The names (ACE, lower case) that the fields called fieldName give as what
    // the reply is about; "Domain Name: example.org NOT FOUND" gives example.org.
    QStringList namesIn(const QList<QLatin1StringView>& fieldNames) const;
    // The values of the fields called one of fieldNames, in the reply's order.
    QStringList values(const QList<QLatin1StringView>& fieldNames) const;
    // Whether a field called one of fieldNames has a value on a line that is none
    // of patterns' lines (as hasLines reads them).
    bool hasFieldBesides(const QList<QLatin1StringView>& fieldNames, const QList<QLatin1StringView>& patterns,
                         const QString& name) const;

private:
    QStringList m_lines;
    QString m_text;
};

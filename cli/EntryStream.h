#pragma once

#include "files/FieldReader.h"
#include "files/ListDecoder.h"

#include <QByteArray>
#include <QStringList>

// Reads a domain list that arrives in pieces (standard input, a long file) by the
// import's field rules, or with semicolons and blanks as separators too: the entries
// come out exactly as FieldReader reads the whole text, each as soon as its end is
// read, whatever the lines' lengths (with those separators, but for the empty ones).
// What it holds is a field not yet complete, and never more of one than entry() keeps.
class EntryStream
{
public:
    // Far longer than any domain name, even written in Unicode.
    static constexpr qsizetype maxEntryLength = 1024;

    explicit EntryStream(FieldReader::Separators separators = FieldReader::Separators::Commas)
        : m_separators(separators)
    {
    }

    // The entries that the list's next bytes complete.
    QStringList feed(QByteArrayView bytes);
    // The list has ended: the entries of what was left.
    QStringList finish();

    // The entries of a whole list that is text already.
    static QStringList fields(QStringView text, FieldReader::Separators separators);
    // The entry a field makes: one longer than maxEntryLength is no name, and only its
    // beginning is kept, marked with "…", to show which one it was.
    static QString entry(QString field);

private:
    QStringList take(const QString& text, bool atEnd);
    // Drops the consumed characters and the blanks after them; shortens what is left.
    void holdRest(qsizetype consumed);
    void shorten();

    bool isSeparator(QChar c) const;

    FieldReader::Separators m_separators;
    ListDecoder m_decoder;
    QString m_field;     // the text of the field not yet complete
    bool m_afterComma = false;
    bool m_afterCarriageReturn = false;
};

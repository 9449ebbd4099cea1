#pragma once

#include <QByteArray>
#include <QStringConverter>
#include <QStringList>

#include <optional>

// Reads a domain list that arrives in pieces (standard input, a long file) by the
// import's field rules, holding no more of it than the line not yet complete: the
// entries come out exactly as the import reads the whole text.
class EntryStream
{
public:
    // The entries that the list's next bytes complete.
    QStringList feed(QByteArrayView bytes);
    // The list has ended: the entries of what was left.
    QStringList finish();

    // The entries of a whole list that is text already.
    static QStringList fields(QStringView text);

private:
    void chooseEncoding();
    qsizetype afterLastLineEnd() const;
    QStringList takeLines(qsizetype end);

    std::optional<QStringConverter::Encoding> m_encoding;
    // As the encoding writes them; their length is its code unit's.
    QByteArray m_lineFeed;
    QByteArray m_carriageReturn;
    QByteArray m_pending; // the bytes after the last complete line end
    bool m_atStart = true;
};

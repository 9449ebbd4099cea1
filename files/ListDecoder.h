#pragma once

#include <QByteArray>
#include <QString>
#include <QStringConverter>

// How a domain list's bytes become text, for the import and for avelin-check alike,
// whole or a piece at a time (the text does not depend on where the pieces end):
//
// - A byte-order mark names the encoding (Notepad's "Unicode" or "UTF-8").
// - Without one, the list is UTF-8 if its first character beyond ASCII is valid UTF-8;
//   if it is not, the list is Windows-1252 throughout, what an editor on Windows saves
//   as "ANSI" (m\xFCller.de is müller.de). Up to that character both read the same, so
//   nothing read before has to be read again.
// - Bytes that are invalid later in a UTF-8 list become U+FFFD, which no name holds.
class ListDecoder
{
public:
    // The text that the list's next bytes complete.
    QString decode(QByteArrayView bytes);
    // The list has ended: the text of what was left.
    QString finish();

    // The text of a whole list.
    static QString decoded(QByteArrayView bytes);

private:
    enum class Reading { Undecided, Encoding, Windows1252 };

    QString take(bool atEnd);
    void readMark(bool atEnd);
    QString takeAscii(bool atEnd);
    qsizetype completeLength(bool atEnd) const;

    Reading m_reading = Reading::Undecided;
    QStringConverter::Encoding m_encoding = QStringConverter::Utf8;
    bool m_atStart = true;
    QByteArray m_pending; // bytes of a character not yet complete, or of a mark not yet told
};

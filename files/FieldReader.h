#pragma once

#include <QString>
#include <QStringView>

// Reads a domain list's text as a sequence of fields, one after the other:
//
// - A comma or a line end ends a field. CR LF, a lone LF and a lone CR each end a line.
// - Blanks (space and tab) before a field are skipped; blanks between an unquoted
//   field and its separator are dropped.
// - A field that begins with a quotation mark runs to the next quotation mark; commas
//   and blanks between the two are kept. A line end closes a quotation left open, and
//   so does the end of the text: a stray quotation mark costs one line, never the rest
//   of the file.
// - Characters between a closing quotation mark and the separator are added to the
//   field, less their trailing blanks ("ab"cd gives abcd): nothing the user wrote is lost.
// - A quotation mark inside an unquoted field is an ordinary character.
// - An empty line, or nothing but blanks between two separators, is an empty field; so
//   is nothing after a comma at the end of the text. A final line end starts no further
//   field, and blanks after it are not one either.
// - Every field is text, exactly the characters read.
//
// Names pasted on a command line are read with semicolons (a German spreadsheet's CSV)
// and blanks as separators too: a run of blanks ends a field, together with a comma,
// semicolon or line end that follows it; quotation marks still keep what they enclose.
class FieldReader
{
public:
    enum class Separators { Commas, CommasSemicolonsBlanks };

    explicit FieldReader(QStringView text, Separators separators = Separators::Commas)
        : m_text(text), m_looseSeparators(separators == Separators::CommasSemicolonsBlanks)
    {
    }

    bool atEnd() const;
    // Only while !atEnd().
    QString next();
    // Whether the field next() read ended at a separator rather than at the end of the
    // text, after which a text still arriving may go on.
    bool endedBySeparator() const { return m_endedBySeparator; }
    // Where the next field starts.
    qsizetype position() const { return m_pos; }

private:
    bool endsField(QChar c) const;

    QStringView m_text;
    bool m_looseSeparators;
    qsizetype m_pos = 0;
    bool m_afterComma = false;
    bool m_endedBySeparator = false;
};

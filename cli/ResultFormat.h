#pragma once

#include "contract/AnswerRecord.h"

#include <QByteArray>
#include <QLatin1StringView>

#include <optional>

// How a result is printed: "text" for people (the name and the answer in the
// window's words, in columns), "csv" for spreadsheets and "json" for programs
// (one object a line, as AnswerJson writes it). csv and json use English keys and
// answer words that stay the same from version to version; csv has json's members,
// the details' four among them, as its columns.
class ResultFormat
{
public:
    enum class Kind { Text, Csv, Json };

    // "text", "csv" or "json".
    static std::optional<Kind> named(QStringView name);
    // What the window logs for the answer, or where known what says more than its
    // words: what is wrong with a name, which suffixes are on offer.
    static QString windowText(Answer answer, const QString& reason);

    explicit ResultFormat(Kind kind) : m_kind(kind) {}

    // What comes before the first result: csv's column names.
    QByteArray header() const;
    // Widens the text's name column for an entry still to come; one wider than
    // widestColumn takes its own room instead, and the others keep their column.
    void expect(const QString& entry);

    static constexpr qsizetype widestColumn = 40;
    // One line, with its line end.
    QByteArray line(const AnswerRecord& result) const;

private:
    Kind m_kind;
    qsizetype m_nameWidth = 0;
};

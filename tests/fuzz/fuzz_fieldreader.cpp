// The import's field reader on any text, and what a domain-list file of any bytes becomes.
#include "files/DomainListFile.h"
#include "files/FieldReader.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QStringList>

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// What the reader may drop or read as structure. Every other character the user
// wrote reaches a field, in the order written.
bool isStructure(QChar c)
{
    return isBlank(c) || c == u',' || c == u'"' || c == u'\r' || c == u'\n';
}

QString withoutStructure(QStringView text)
{
    QString kept;
    for (const QChar c : text) {
        if (!isStructure(c))
            kept += c;
    }
    return kept;
}

bool hasLineEnd(QStringView field)
{
    return field.contains(u'\r') || field.contains(u'\n');
}

// Only quotation marks keep blanks at either end of a field.
bool hasOuterBlank(QStringView field)
{
    return !field.isEmpty() && (isBlank(field.front()) || isBlank(field.back()));
}

void readFields(QStringView text)
{
    QStringList fields;
    for (FieldReader reader(text); !reader.atEnd();) {
        // Every field takes at least one character, except the empty one after a
        // final comma: more than that is a reader that stopped advancing.
        FUZZ_CHECK(fields.size() <= text.size());
        fields.append(reader.next());
        // Even a quotation left open ends at the line end.
        FUZZ_CHECK(!hasLineEnd(fields.last()));
        FUZZ_CHECK(!hasOuterBlank(fields.last()) || text.contains(u'"'));
    }
    FUZZ_CHECK(withoutStructure(fields.join(QString())) == withoutStructure(text));
}

void readList(const QByteArray& bytes)
{
    const DomainListFile::Lines list = DomainListFile::fromBytes(bytes, QStringLiteral("liste.txt"));
    // Every field followed by CR LF, none holding a line end or a NUL.
    const QStringList lines = list.lines.split(QStringLiteral("\r\n"));
    FUZZ_CHECK(lines.size() == list.fieldCount + 1 && lines.last().isEmpty());
    for (const QString& line : lines)
        FUZZ_CHECK(!hasLineEnd(line) && !line.contains(QChar(0)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    readFields(QString::fromUtf8(bytes));
    readList(bytes);
    return 0;
}

// Standard input read a piece at a time must give the entries the field rules read
// from the whole text, wherever the pieces end (an overlong field only shortened), with
// the import's separators and with those of pasted names.
#include "cli/EntryStream.h"
#include "files/FieldReader.h"
#include "files/ListDecoder.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the pieces' size and the separators, the rest is the list.
    const qsizetype pieceSize = data[0] % 16 + 1;
    const bool pasted = data[0] & 0x80;
    const FieldReader::Separators separators
        = pasted ? FieldReader::Separators::CommasSemicolonsBlanks : FieldReader::Separators::Commas;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    QStringList whole;
    const QString text = ListDecoder::decoded(bytes);
    for (FieldReader reader(text, separators); !reader.atEnd();)
        whole.append(EntryStream::entry(reader.next()));

    EntryStream stream(separators);
    QStringList pieces;
    for (qsizetype at = 0; at < bytes.size(); at += pieceSize)
        pieces += stream.feed(QByteArrayView(bytes).sliced(at, std::min(pieceSize, bytes.size() - at)));
    pieces += stream.finish();
    // Pasted names pass over the empty entries, which depend on where a run of blanks is cut.
    if (pasted) {
        whole.removeAll(QString());
        pieces.removeAll(QString());
    }
    FUZZ_CHECK(pieces == whole);
    return 0;
}

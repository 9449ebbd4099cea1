// The service's reading of what a client sends: whatever the bytes, the reader holds
// no more than one head, every request it gives is well formed, and how the bytes
// are cut into pieces on the way changes nothing.
#include "service/http/HttpRequestReader.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QStringList>

#include <algorithm>

namespace {

const HttpLimits limits;

bool isTargetByte(char c)
{
    return c != ' ' && c != '\r' && c != '\n' && c != '\0';
}

// Everything the reader gives for the bytes, fed in pieces of at most pieceSize.
QList<QByteArray> readAll(QByteArrayView bytes, qsizetype pieceSize)
{
    HttpRequestReader reader(limits);
    QList<QByteArray> read;
    qsizetype offset = 0;
    for (;;) {
        while (const std::optional<HttpRequest> request = reader.next()) {
            FUZZ_CHECK(!request->method.isEmpty() && !request->method.contains(' '));
            FUZZ_CHECK(!request->target.isEmpty());
            FUZZ_CHECK(std::all_of(request->target.cbegin(), request->target.cend(), isTargetByte));
            FUZZ_CHECK(request->method.size() + request->target.size() < limits.longestRequestLine);
            read.append(request->method + ' ' + request->target + (request->keepAlive ? " kept" : " closed")
                        + (request->isHttp10 ? " 1.0" : " 1.1"));
        }
        const qsizetype room = reader.room();
        FUZZ_CHECK(room >= 0 && room <= limits.longestRequestLine + limits.longestHeaders);
        const qsizetype piece = std::min({pieceSize, room, bytes.size() - offset});
        if (reader.refusal() != 0 || piece == 0) {
            // A full reader has either a request or a refusal.
            FUZZ_CHECK(room > 0 || reader.refusal() != 0);
            break;
        }
        reader.append(bytes.sliced(offset, piece));
        offset += piece;
    }
    read.append(QByteArray::number(reader.refusal()));
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte says how small the pieces are; the rest is what the client sends.
    const QByteArrayView bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const qsizetype pieceSize = data[0] % 16 + 1;
    FUZZ_CHECK(readAll(bytes, bytes.size() + 1) == readAll(bytes, pieceSize));
    return 0;
}

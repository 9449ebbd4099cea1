/*
 * Feeds raw bytes to an HttpRequestReader and checks which requests it reads, when it refuses and
 * with which status, and how much it takes in before that. The first test turns each stream into
 * lines of text with readAll, once in a single piece and once byte by byte, so that a result can't
 * depend on where the network happens to cut the stream. The second keeps pushing endless input
 * until the reader refuses. In both, bytes go in through append, next is asked for finished
 * requests, and room says how much more the reader will take.
 */
#include "service/http/HttpRequestReader.h"

#include <QTest>

namespace {

// What the reader makes of the bytes: one line per request, then the refusal, if any.
QStringList readAll(const QByteArray& bytes, qsizetype pieceSize)
{
    HttpRequestReader reader{HttpLimits()};
    QStringList read;
    qsizetype offset = 0;
    for (;;) {
        // Every finished request is taken out before more bytes go in, since one piece may
        // complete several.
        while (const std::optional<HttpRequest> request = reader.next()) {
            QString line = QStringLiteral("%1 %2 %3")
                               .arg(QString::fromLatin1(request->method), QString::fromLatin1(request->target),
                                    QLatin1StringView(request->keepAlive ? "kept" : "closed"));
            if (!request->contentType.isEmpty())
                line += u' ' + QString::fromLatin1(request->contentType);
            if (request->crossSite)
                line += QStringLiteral(" cross-site");
            // Percent-encoding makes control bytes visible, so a body holding CR, NUL and LF can
            // be compared as text: a CR shows as %0D, a NUL as %00.
            if (!request->body.isEmpty())
                line += QStringLiteral(" [%1]").arg(QString::fromLatin1(request->body.toPercentEncoding()));
            read.append(line);
        }
        // Never more than the reader has room for. A piece of 0 means that the bytes are used up
        // or that the reader is full, and ends the loop; without that check it would spin for
        // ever.
        const qsizetype piece = std::min({pieceSize, reader.room(), bytes.size() - offset});
        if (reader.refusal() != 0 || piece == 0)
            break;
        reader.append(QByteArrayView(bytes).sliced(offset, piece));
        offset += piece;
    }
    // The refusal comes last, behind the requests that were read before it.
    if (reader.refusal() != 0)
        read.append(QString::number(reader.refusal()));
    return read;
}

} // namespace

class TestHttpRequestReader : public QObject
{
    Q_OBJECT

private slots:
    void readsRequests_data();
    void readsRequests();
    void holdsNoMoreThanOneHead_data();
    void holdsNoMoreThanOneHead();
};

void TestHttpRequestReader::readsRequests_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("read");

    // A good request to put before or after others: in front it shows that earlier requests still
    // count, behind it shows whether the reader goes on.
    const QByteArray get("GET /a HTTP/1.1\r\nHost: h\r\n\r\n");
    QTest::newRow("one request") << get << QStringList{QStringLiteral("GET /a kept")};
    QTest::newRow("two at once") << get + "HEAD /b HTTP/1.1\r\nHost: h\r\n\r\n"
                                 << QStringList{QStringLiteral("GET /a kept"), QStringLiteral("HEAD /b kept")};
    // An unfinished request gives neither a line nor a refusal: the reader waits for the rest.
    QTest::newRow("half of a second") << get + "GET /b HTTP/1.1\r\nHo" << QStringList{QStringLiteral("GET /a kept")};
    QTest::newRow("line ends without CR") << QByteArray("GET /a HTTP/1.1\nHost: h\n\n")
                                          << QStringList{QStringLiteral("GET /a kept")};
    QTest::newRow("blank lines before") << "\r\n\r\n" + get << QStringList{QStringLiteral("GET /a kept")};
    QTest::newRow("close") << QByteArray("GET /a HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n")
                           << QStringList{QStringLiteral("GET /a closed")};
    // HTTP/1.0 closes unless keep-alive is asked for, while HTTP/1.1 keeps the connection unless
    // told to close. The missing Host is accepted here.
    QTest::newRow("HTTP/1.0") << QByteArray("GET /a HTTP/1.0\r\n\r\n") << QStringList{QStringLiteral("GET /a closed")};
    QTest::newRow("HTTP/1.0, keep-alive") << QByteArray("GET /a HTTP/1.0\r\nConnection: keep-alive\r\n\r\n")
                                          << QStringList{QStringLiteral("GET /a kept")};
    QTest::newRow("absolute target, as sent") << QByteArray("GET http://h/a?b HTTP/1.1\r\nHost: h\r\n\r\n")
                                              << QStringList{QStringLiteral("GET http://h/a?b kept")};
    // A POST's body is read whole, whatever bytes it holds, and the next request after it.
    QTest::newRow("a POST's body")
        << get + "POST /b HTTP/1.1\r\nHost: h\r\nContent-Type: text/plain\r\nContent-Length: 7\r\n\r\n"
               + QByteArray("a\rb\0\r\nc", 7) + get
        << QStringList{QStringLiteral("GET /a kept"), QStringLiteral("POST /b kept text/plain [a%0Db%00%0D%0Ac]"),
                       QStringLiteral("GET /a kept")};
    // Without a Content-Length the body is empty, so the next request starts right after the blank
    // line.
    QTest::newRow("a POST without a body") << QByteArray("POST /b HTTP/1.1\r\nHost: h\r\n\r\n") + get
                                           << QStringList{QStringLiteral("POST /b kept"), QStringLiteral("GET /a kept")};
    QTest::newRow("from another site") << QByteArray("POST /b HTTP/1.1\r\nHost: h\r\nSec-Fetch-Site: cross-site\r\n"
                                                     "Content-Length: 1\r\n\r\nx")
                                       << QStringList{QStringLiteral("POST /b kept cross-site [x]")};
    // Only 3 of the 10 promised bytes are there, so the request is held back, not handed out with
    // a short body.
    QTest::newRow("a body still coming")
        << QByteArray("POST /b HTTP/1.1\r\nHost: h\r\nContent-Length: 10\r\n\r\nabc") << QStringList();
    // Any other body is not read, and nothing after it.
    QTest::newRow("a GET's body") << get + "GET /b HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\nabc" + get
                                  << QStringList{QStringLiteral("GET /a kept"), QStringLiteral("413")};
    // 65537 is one byte more than 64 KiB.
    QTest::newRow("a POST's body too long")
        << "POST /b HTTP/1.1\r\nHost: h\r\nContent-Length: 65537\r\n\r\n" + QByteArray(65537, 'a')
        << QStringList{QStringLiteral("413")};
    // Refused for its framing, not its size: the body is a single byte.
    QTest::newRow("a POST in chunks")
        << QByteArray("POST /b HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n1\r\na\r\n0\r\n\r\n")
        << QStringList{QStringLiteral("413")};
    // The blank between the field's name and its colon makes the request bad. The good one behind
    // it is not read any more.
    QTest::newRow("a request cut off by a bad one") << get + "GET /b HTTP/1.1\r\nHost: h\r\nX : y\r\n\r\n" + get
                                                    << QStringList{QStringLiteral("GET /a kept"), QStringLiteral("400")};
    // CR alone ends a line for some readers: refused as soon as a byte follows it that
    // is no LF, without waiting for a LF that never comes.
    QTest::newRow("bare CR line ends") << QByteArray("GET /a HTTP/1.1\rHost: h\r\r")
                                       << QStringList{QStringLiteral("400")};
    QTest::newRow("bare CR after a request") << get + "GET /b HTTP/1.1\rX"
                                             << QStringList{QStringLiteral("GET /a kept"), QStringLiteral("400")};
    // Refusing here would break the byte-by-byte run, in which every CR is for a moment the last
    // byte.
    QTest::newRow("CR last, its LF still to come") << QByteArray("GET /a HTTP/1.1\r") << QStringList();
    // Whichever comes first, the bare CR or the line's limit, whether the line ends later or not.
    QTest::newRow("bare CR, then the line too long") << "GET /a\rb" + QByteArray(9000, 'c') + " HTTP/1.1\r\n"
                                                      << QStringList{QStringLiteral("400")};
    QTest::newRow("line too long, then a bare CR") << "GET /" + QByteArray(9000, 'c') + "\rb HTTP/1.1\r\n"
                                                    << QStringList{QStringLiteral("414")};
}

// The same whether the bytes come all at once or one at a time.
void TestHttpRequestReader::readsRequests()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, read);
    QCOMPARE(readAll(bytes, bytes.size()), read);
    // One byte at a time puts a cut at every possible place, also between a CR and its LF.
    QCOMPARE(readAll(bytes, 1), read);
}

// However much a client sends, the reader takes no more than one head can be before
// it refuses.
void TestHttpRequestReader::holdsNoMoreThanOneHead_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("repeated");
    QTest::addColumn<int>("refusal");

    QTest::newRow("endless request line") << QByteArray("GET /") << QByteArray("a") << 414;
    // Blank lines before a request count towards the request line's limit, hence 414 and not 400.
    QTest::newRow("endless blank lines") << QByteArray() << QByteArray("\r\n") << 414;
    QTest::newRow("endless header line") << QByteArray("GET / HTTP/1.1\r\nX-Filler: ") << QByteArray("a") << 400;
    QTest::newRow("endless headers") << QByteArray("GET / HTTP/1.1\r\n") << QByteArray("X-Filler: a\r\n") << 400;
}

void TestHttpRequestReader::holdsNoMoreThanOneHead()
{
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, repeated);
    QFETCH(int, refusal);
    const HttpLimits limits;
    HttpRequestReader reader(limits);
    reader.append(start);
    qsizetype taken = start.size();
    // As many whole copies as fit in 4096 bytes: 2048 of the two-byte line end, 315 of the 13-byte
    // header line.
    const QByteArray piece = repeated.repeated(4096 / repeated.size());
    // The 256 rounds, about 1 MiB at most, stop the loop should the reader never refuse; the
    // checks below then fail.
    for (int i = 0; i < 256 && !reader.next() && reader.refusal() == 0; ++i) {
        // Read before the append, which changes it. The piece may be larger than the room, so only
        // what fits is counted as taken.
        const qsizetype room = reader.room();
        reader.append(piece);
        taken += std::min(room, piece.size());
    }
    QCOMPARE(reader.refusal(), refusal);
    // A reader that has refused must take no further bytes.
    QCOMPARE(reader.room(), 0);
    QVERIFY2(taken <= limits.longestRequestLine + limits.longestHeaders, qPrintable(QString::number(taken)));
}

QTEST_APPLESS_MAIN(TestHttpRequestReader)
#include "tst_httprequestreader.moc"

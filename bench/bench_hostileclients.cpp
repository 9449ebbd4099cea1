// Clients that try to take a check server down, and what the other users see meanwhile.
//
//   bench_hostileclients flood    --server HOST:PORT [--count 200000] [--cached NAME] [--limit 300]
//   bench_hostileclients fairness --server HOST:PORT [--seconds 30] [--rate 10]
//   bench_hostileclients oversize --server HOST:PORT --part body|target|header [--bytes 1073741824]
//   bench_hostileclients timeouts --server HOST:PORT [--limit 120]
//
// flood:    one connection pipelines COUNT checks of fresh names; a second one meanwhile asks a
//           syntax check, a result page and a cached answer in turn, and the worst wait is printed.
// fairness: one client (127.0.0.1) asks RATE fresh names a second, another (127.0.0.2) one a
//           second; how long the second one waits and what it is told.
// oversize: one request with a body, a request target or a header of BYTES bytes; what the server
//           answers and how much it took in before.
// timeouts: a silent connection, an idle one after an answer and one that sends a header byte a
//           second; when the server closes each.
//
// The registry behind the server is the caller's; every figure is printed, nothing is judged.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Shared by all modes. The stream buffers, so lines may appear only when it is destroyed at the
// end of the program.
QTextStream out(stdout);

struct Address
{
    QString host;
    quint16 port = 0;
};

// The name goes into the query as it is, without percent-encoding, so callers pass names made of
// plain URL characters. With "close" the server is asked to end the connection after its answer.
QByteArray checkRequest(const QByteArray& name, const QByteArray& connection = "keep-alive")
{
    return "GET /cgi-bin/avelin/avelin.cgi?domain=" + name + " HTTP/1.1\r\nHost: bench\r\nConnection: "
        + connection + "\r\n\r\n";
}

// The file a 302 leads to ("free.htm"), else the status code.
struct Response
{
    int status = 0;
    // Holds the status as text when there is no Location header, so a tally by page has a key for
    // every response, such as "free.htm" or "503".
    QByteArray page;
};

// Splits what a server sends into responses (status line, headers, Content-Length body).
class ResponseReader
{
public:
    void append(const QByteArray& bytes) { m_buffer += bytes; }

    // Returns nothing until a whole response has arrived and leaves the buffer untouched until
    // then, so a later call parses it again from the start. One read can bring several responses,
    // which is why callers loop until it returns nothing.
    std::optional<Response> next()
    {
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return std::nullopt;
        // Splitting at the line feed leaves a carriage return at the end of the lines; the
        // trimming of the values below removes it.
        const QList<QByteArray> lines = m_buffer.first(end).split('\n');
        Response response;
        response.status = lines.value(0).split(' ').value(1).toInt();
        qsizetype length = 0;
        for (const QByteArray& line : lines) {
            const qsizetype colon = line.indexOf(':');
            // The status line "HTTP/1.1 200 OK" has no colon, so colon is -1: the name becomes
            // empty, the value is the whole line, and neither header matches.
            const QByteArray name = line.first(std::max<qsizetype>(colon, 0)).toLower();
            const QByteArray value = line.sliced(colon + 1).trimmed();
            if (name == "content-length")
                length = value.toLongLong();
            else if (name == "location")
                response.page = value.sliced(value.lastIndexOf('/') + 1);
        }
        // The 4 is the blank line's "\r\n\r\n". With that at offset 80 and a body of 20 bytes, 104
        // bytes must be there; what follows them belongs to the next response and stays in the
        // buffer.
        if (m_buffer.size() < end + 4 + length)
            return std::nullopt;
        m_buffer.remove(0, end + 4 + length);
        if (response.page.isEmpty())
            response.page = QByteArray::number(response.status);
        return response;
    }

private:
    QByteArray m_buffer;
};

// Waits of one kind: how many, the worst and the middle one.
class Waits
{
public:
    void add(qint64 ms) { m_ms.push_back(ms); }
    QString text() const
    {
        // The worst and the middle wait below need at least one element.
        if (m_ms.empty())
            return QStringLiteral("none");
        std::vector<qint64> sorted = m_ms;
        std::sort(sorted.begin(), sorted.end());
        // For an even number of waits this takes the upper of the two middle ones: of four, the
        // third smallest.
        return QStringLiteral("%1 asked, worst %2 ms, median %3 ms")
            .arg(sorted.size())
            .arg(sorted.back())
            .arg(sorted[sorted.size() / 2]);
    }

private:
    std::vector<qint64> m_ms;
};

QString pagesText(const QHash<QByteArray, int>& pages)
{
    QStringList parts;
    for (auto it = pages.cbegin(); it != pages.cend(); ++it)
        parts.append(QStringLiteral("%1 %2").arg(it.value()).arg(QString::fromLatin1(it.key())));
    // A QHash has no fixed order, so the parts are sorted to make the output repeatable. They are
    // sorted as text, which puts "10 free.htm" before "9 free.htm".
    parts.sort();
    return parts.isEmpty() ? QStringLiteral("nothing") : parts.join(QStringLiteral(", "));
}

// A keep-alive connection that asks one request at a time and reports each answer.
class Asker : public QObject
{
public:
    Asker(const Address& server, const QString& from)
    {
        // The local address is what makes the server see separate clients on one machine, and it
        // has to be bound before connecting.
        if (!from.isEmpty())
            m_socket.bind(QHostAddress(from));
        m_socket.connectToHost(server.host, server.port);
        connect(&m_socket, &QTcpSocket::readyRead, this, [this] {
            m_reader.append(m_socket.readAll());
            while (const std::optional<Response> response = m_reader.next()) {
                // The callback is taken out before it is called, so the asker is idle again by
                // then and the callback could ask the next question itself. A response nobody
                // waits for is dropped.
                if (m_answered)
                    std::exchange(m_answered, {})(*response, m_clock.elapsed());
            }
        });
    }

    bool isIdle() const { return !m_answered; }
    // Call it only while isIdle() holds, as there is room for one callback and one clock. The
    // socket keeps what is written before the connection stands, so a first question may follow
    // construction directly, and its wait then includes connecting.
    void ask(const QByteArray& request, std::function<void(Response, qint64)> answered)
    {
        m_answered = std::move(answered);
        m_clock.start();
        m_socket.write(request);
    }

private:
    QTcpSocket m_socket;
    ResponseReader m_reader;
    QElapsedTimer m_clock;
    std::function<void(Response, qint64)> m_answered;
};

// The run ends at whichever comes first: the last answer, the server closing the flood's
// connection, or the time limit. The figures are printed in each case, so fewer answers than count
// is a result too.
int flood(const Address& server, int count, const QByteArray& cached, int limitSeconds)
{
    QElapsedTimer clock;
    clock.start();
    QTcpSocket floodSocket;
    ResponseReader reader;
    QHash<QByteArray, int> pages;
    int written = 0;
    int answered = 0;
    // Written as fast as the server takes them, a megabyte ahead at most.
    const auto writeMore = [&] {
        QByteArray chunk;
        // The chunk is not in the socket yet, so its size is added to the bytes still waiting
        // there. Without it the loop would build all the remaining requests in memory at once.
        while (written < count && floodSocket.bytesToWrite() + chunk.size() < 1024 * 1024)
            chunk += checkRequest("flood-" + QByteArray::number(written++) + ".de");
        floodSocket.write(chunk);
    };
    QObject::connect(&floodSocket, &QTcpSocket::connected, writeMore);
    // Each time the socket passes bytes on, the queue is filled up again. Once count requests are
    // written the chunk stays empty, and the refilling dies out.
    QObject::connect(&floodSocket, &QTcpSocket::bytesWritten, writeMore);
    QObject::connect(&floodSocket, &QTcpSocket::readyRead, [&] {
        reader.append(floodSocket.readAll());
        while (const std::optional<Response> response = reader.next()) {
            ++pages[response->page];
            if (++answered == count)
                QCoreApplication::quit();
        }
    });
    QObject::connect(&floodSocket, &QTcpSocket::disconnected, &QCoreApplication::quit);
    floodSocket.connectToHost(server.host, server.port);

    // The other user: one request at a time, a little apart, each kind in turn.
    const QList<std::pair<QString, QByteArray>> probes{
        {QStringLiteral("syntax check"), checkRequest("a_b.de")},
        {QStringLiteral("result page"), "GET /avelin/free.htm HTTP/1.1\r\nHost: bench\r\n\r\n"},
        {QStringLiteral("cached answer"), checkRequest(cached)},
    };
    QHash<QString, Waits> waits;
    // Comes from another address than a flood over loopback, so a server that limits clients by
    // address can tell the two apart.
    Asker prober(server, QStringLiteral("127.0.0.2"));
    int probe = 0;
    QTimer pace;
    pace.setInterval(20);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        // A tick that finds the last probe unanswered is skipped, so a long stall shows as one
        // long wait rather than as many. As probe advances only after this test, no kind loses its
        // turn.
        if (!prober.isIdle())
            return;
        const std::pair<QString, QByteArray>& next = probes[probe++ % probes.size()];
        prober.ask(next.second, [&waits, kind = next.first](Response, qint64 ms) { waits[kind].add(ms); });
    });
    pace.start();
    QTimer::singleShot(limitSeconds * 1000, &QCoreApplication::quit);
    QCoreApplication::exec();

    out << "flood of " << count << " pipelined checks: " << answered << " answered in "
        << clock.elapsed() << " ms (" << pagesText(pages) << ")\n";
    // A kind that was never answered gets an empty Waits from the lookup and prints "none". A
    // probe still open when the run ends is not among the figures.
    for (const auto& [kind, request] : probes)
        out << "  meanwhile, " << kind << ": " << waits[kind].text() << '\n';
    return 0;
}

// The two clients differ only in address and pace. If the server shares its lookups fairly, the
// second one's waits should stay short however many checks the first has open.
int fairness(const Address& server, int seconds, int rate)
{
    // Each of the greedy client's checks on a connection of its own, so that none waits for
    // the one before: as many as it likes in flight.
    std::vector<std::unique_ptr<Asker>> greedy;
    QHash<QByteArray, int> greedyPages;
    QTimer greedyPace;
    // Whole milliseconds, so some rates are rounded: 10 gives 100 ms exactly, while 300 gives 3
    // ms, about 333 a second. The rate must be at least 1.
    greedyPace.setInterval(1000 / rate);
    QObject::connect(&greedyPace, &QTimer::timeout, [&] {
        // Askers stay in the list until the function ends, since destroying one would close its
        // connection before the answer. The list's size therefore also numbers the names, from
        // greedy-1.de on, and is the total printed at the end.
        greedy.push_back(std::make_unique<Asker>(server, QStringLiteral("127.0.0.1")));
        greedy.back()->ask(checkRequest("greedy-" + QByteArray::number(greedy.size()) + ".de", "close"),
                           [&greedyPages](Response response, qint64) { ++greedyPages[response.page]; });
    });

    Asker other(server, QStringLiteral("127.0.0.2"));
    Waits waits;
    QHash<QByteArray, int> otherPages;
    int asked = 0;
    QTimer otherPace;
    otherPace.setInterval(1000);
    QObject::connect(&otherPace, &QTimer::timeout, [&] {
        // While an answer is outstanding no further question is asked, so long waits also mean
        // fewer samples than seconds.
        if (!other.isIdle())
            return;
        other.ask(checkRequest("other-" + QByteArray::number(++asked) + ".de"),
                  [&](Response response, qint64 ms) {
                      waits.add(ms);
                      ++otherPages[response.page];
                  });
    });
    greedyPace.start();
    // The greedy client's queue fills first.
    QTimer::singleShot(2000, &otherPace, qOverload<>(&QTimer::start));
    // Counts from the start of the greedy client. Of 30 seconds, the other client's timer starts
    // after 2 and first fires after 3, which leaves it 28 questions at most.
    QTimer::singleShot(seconds * 1000, &QCoreApplication::quit);
    QCoreApplication::exec();

    // Checks unanswered at the end count as asked but appear on no page, so the pages can add up
    // to less.
    out << "greedy client, " << rate << " fresh checks a second: " << greedy.size() << " asked ("
        << pagesText(greedyPages) << ")\n"
        << "other client, 1 a second: " << waits.text() << " (" << pagesText(otherPages) << ")\n";
    return 0;
}

// The request is sent as a head, then the filler, then a tail. The part chosen decides only where
// in the request the filler falls.
int oversize(const Address& server, const QString& part, qint64 bytes)
{
    QByteArray head;
    qint64 filler = bytes;
    if (part == u"body") {
        // Here the headers are complete before the filler starts, so the server can refuse on the
        // announced length alone. For the other two parts the request line or header stays
        // unfinished until the tail.
        head = "POST /cgi-bin/avelin/avelin.cgi?domain=a.de HTTP/1.1\r\nHost: bench\r\nContent-Length: "
            + QByteArray::number(bytes) + "\r\n\r\n";
    } else if (part == u"target") {
        head = "GET /cgi-bin/avelin/avelin.cgi?domain=";
    } else if (part == u"header") {
        head = "GET /avelin/free.htm HTTP/1.1\r\nHost: bench\r\nX-Filler: ";
    } else {
        QTextStream(stderr) << "bench_hostileclients: --part body, target or header\n";
        return 2;
    }
    QByteArray tail = part == u"body" ? QByteArray()
        : part == u"target"           ? QByteArray(" HTTP/1.1\r\nHost: bench\r\n\r\n")
                                      : QByteArray("\r\n\r\n");
    QElapsedTimer clock;
    clock.start();
    QTcpSocket socket;
    QByteArray reply;
    qint64 sent = 0;
    // One block is sent again and again, so a filler of a gigabyte never has to be in memory as a
    // whole.
    const QByteArray block(1024 * 1024, 'a');
    const auto writeMore = [&] {
        // Queues about 4 MB ahead and leaves the rest to the next bytesWritten. The state is
        // checked because the server may close the connection in the middle of the filler.
        while (socket.state() == QAbstractSocket::ConnectedState && filler > 0
               && socket.bytesToWrite() < 4 * block.size()) {
            const qint64 size = std::min<qint64>(filler, block.size());
            socket.write(block.first(size));
            filler -= size;
        }
        // Emptying the tail as it is written keeps it from being sent again, as this runs once
        // more for every later bytesWritten.
        if (filler == 0 && !tail.isEmpty())
            socket.write(std::exchange(tail, {}));
    };
    QObject::connect(&socket, &QTcpSocket::connected, [&] {
        socket.write(head);
        writeMore();
    });
    // Counts what the socket handed to the system, head and tail included. The server may have
    // read less, as the system's buffers lie in between.
    QObject::connect(&socket, &QTcpSocket::bytesWritten, [&](qint64 written) {
        sent += written;
        writeMore();
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        reply += socket.readAll();
        // The first line is enough for the report, so an early refusal ends the run while filler
        // is still unsent.
        if (reply.contains("\r\n"))
            QCoreApplication::quit();
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, &QCoreApplication::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &QCoreApplication::quit);
    socket.connectToHost(server.host, server.port);
    QTimer::singleShot(300 * 1000, &QCoreApplication::quit);
    QCoreApplication::exec();
    const QByteArray status = reply.left(reply.indexOf("\r\n"));
    // An empty status means that no answer came; the socket's state then tells a server that
    // closed the connection from one that kept it open until the five minutes were over.
    out << part << " of " << bytes << " bytes: "
        << (status.isEmpty() ? QByteArray("no answer, connection ") + (socket.state() == QAbstractSocket::ConnectedState ? "open" : "closed")
                             : status)
        << " after " << sent << " bytes sent, " << clock.elapsed() << " ms\n";
    return 0;
}

int timeouts(const Address& server, int limitSeconds)
{
    struct Watched
    {
        QString what;
        std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
        // Milliseconds since the common clock started, before any connection was made; -1 stands
        // for a connection that was still open at the end.
        qint64 closedAt = -1;
    };
    std::vector<Watched> watched;
    watched.push_back({QStringLiteral("silent after connecting")});
    watched.push_back({QStringLiteral("idle after one answer")});
    watched.push_back({QStringLiteral("one header byte a second")});
    QElapsedTimer clock;
    clock.start();
    int open = int(watched.size());
    // The handlers below keep references to the elements, so the vector must not grow from here
    // on: a reallocation would leave them dangling.
    for (Watched& w : watched) {
        QObject::connect(w.socket.get(), &QTcpSocket::disconnected, [&] {
            w.closedAt = clock.elapsed();
            if (--open == 0)
                QCoreApplication::quit();
        });
        // Reads and drops the answers; only the time of closing matters here.
        QObject::connect(w.socket.get(), &QTcpSocket::readyRead, [&w] { w.socket->readAll(); });
        w.socket->connectToHost(server.host, server.port);
    }
    // A complete request that asks for keep-alive. After its answer nothing more is sent, so the
    // time measured includes the answer as well as the idle wait.
    watched[1].socket->write(checkRequest("a_b.de"));
    // The blank line that would end the headers is left out. The timer below then adds one "X" a
    // second to the same unfinished line, so the connection is never quiet, yet its request never
    // completes.
    watched[2].socket->write("GET /avelin/free.htm HTTP/1.1\r\nHost: bench\r\n");
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, [&] { watched[2].socket->write("X"); });
    trickle.start(1000);
    QTimer::singleShot(limitSeconds * 1000, &QCoreApplication::quit);
    QCoreApplication::exec();
    for (const Watched& w : watched) {
        out << "  " << w.what << ": "
            << (w.closedAt < 0 ? QStringLiteral("still open after %1 s").arg(limitSeconds)
                               : QStringLiteral("closed after %1 s").arg(double(w.closedAt) / 1000, 0, 'f', 1))
            << '\n';
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("mode"), QStringLiteral("flood, fairness, oversize or timeouts"));
    const QCommandLineOption serverOption(QStringLiteral("server"), QStringLiteral("host:port"),
                                          QStringLiteral("host:port"));
    const QCommandLineOption countOption(QStringLiteral("count"), QStringLiteral("pipelined checks"),
                                         QStringLiteral("n"), QStringLiteral("200000"));
    const QCommandLineOption cachedOption(QStringLiteral("cached"), QStringLiteral("a name already answered"),
                                          QStringLiteral("name"), QStringLiteral("cached.de"));
    const QCommandLineOption limitOption(QStringLiteral("limit"), QStringLiteral("seconds at most"),
                                         QStringLiteral("s"), QStringLiteral("300"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("how long"),
                                           QStringLiteral("s"), QStringLiteral("30"));
    const QCommandLineOption rateOption(QStringLiteral("rate"), QStringLiteral("greedy checks a second"),
                                        QStringLiteral("n"), QStringLiteral("10"));
    const QCommandLineOption partOption(QStringLiteral("part"), QStringLiteral("body, target or header"),
                                        QStringLiteral("part"), QStringLiteral("body"));
    const QCommandLineOption bytesOption(QStringLiteral("bytes"), QStringLiteral("size of the part"),
                                         QStringLiteral("n"), QStringLiteral("1073741824"));
    parser.addOptions({serverOption, countOption, cachedOption, limitOption, secondsOption, rateOption,
                       partOption, bytesOption});
    parser.process(app);
    const QString serverText = parser.value(serverOption);
    const qsizetype colon = serverText.lastIndexOf(u':');
    const Address server{serverText.first(std::max<qsizetype>(colon, 0)),
                         quint16(serverText.sliced(colon + 1).toUInt())};
    // Without an argument this is an empty string, which matches no mode and so ends in the usage
    // line and exit code 2.
    const QString mode = parser.positionalArguments().value(0);
    if (mode == u"flood")
        return flood(server, parser.value(countOption).toInt(), parser.value(cachedOption).toLatin1(),
                     parser.value(limitOption).toInt());
    if (mode == u"fairness")
        return fairness(server, parser.value(secondsOption).toInt(), parser.value(rateOption).toInt());
    if (mode == u"oversize")
        return oversize(server, parser.value(partOption), parser.value(bytesOption).toLongLong());
    if (mode == u"timeouts")
        return timeouts(server, parser.value(limitOption).toInt());
    QTextStream(stderr) << "bench_hostileclients: flood, fairness, oversize or timeouts\n";
    return 2;
}

// Opens many idle TCP connections to a check server, then asks it one check on a
// fresh connection: does it still answer while holding them, how fast, and how many
// of the idle ones are still open afterwards? (A server with a limit closes idle
// ones to take new ones.)
//
//   bench_idleconnections --server HOST:PORT --count N [--path PATH] [--hold SECONDS]
//
// --hold keeps the connections open that long after the figures are printed, so that
// a caller can read the server's memory while it still holds them.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTextStream>
#include <QThread>

#include <memory>
#include <vector>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption serverOption(QStringLiteral("server"), QStringLiteral("host:port"),
                                          QStringLiteral("host:port"));
    const QCommandLineOption countOption(QStringLiteral("count"), QStringLiteral("idle connections"),
                                         QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption pathOption(QStringLiteral("path"), QStringLiteral("the check"),
                                        QStringLiteral("path"),
                                        QStringLiteral("/cgi-bin/avelin/avelin.cgi?domain=vergeben.de"));
    const QCommandLineOption holdOption(QStringLiteral("hold"), QStringLiteral("seconds to hold them"),
                                        QStringLiteral("s"), QStringLiteral("0"));
    parser.addOptions({serverOption, countOption, pathOption, holdOption});
    parser.process(app);
    const QString server = parser.value(serverOption);
    const qsizetype colon = server.lastIndexOf(u':');
    const QString host = server.first(colon);
    const quint16 port = quint16(server.sliced(colon + 1).toUInt());
    const int count = parser.value(countOption).toInt();
    QTextStream out(stdout);

    // One after another: a burst of connects would only measure the listen backlog.
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < count; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(host, port);
        if (!socket->waitForConnected(5000)) {
            out << "connection " << i + 1 << " failed: " << socket->errorString() << Qt::endl;
            break;
        }
        idle.push_back(std::move(socket));
    }
    const qint64 openingTime = clock.elapsed();

    // A check on a fresh connection, accepted after every idle one.
    QTcpSocket check;
    clock.restart();
    check.connectToHost(host, port);
    QByteArray reply;
    if (check.waitForConnected(5000)) {
        check.write("GET " + parser.value(pathOption).toLatin1() + " HTTP/1.1\r\nHost: " + server.toLatin1()
                    + "\r\nConnection: close\r\n\r\n");
        while (!reply.contains("\r\n\r\n") && check.waitForReadyRead(5000))
            reply += check.readAll();
    }
    const qint64 checkTime = clock.elapsed();
    const QByteArray statusLine = reply.left(reply.indexOf("\r\n"));

    // A server that sheds idle connections closes them; give it the chance to show it.
    int stillOpen = 0;
    for (const auto& socket : idle) {
        socket->waitForReadyRead(0);
        stillOpen += socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    }

    out << "idle connections: opened " << idle.size() << " of " << count << " in " << openingTime
        << " ms, still open " << stillOpen << "; check meanwhile: "
        << (statusLine.isEmpty() ? QByteArray("no answer") : statusLine) << " in " << checkTime << " ms"
        << Qt::endl;
    QThread::sleep(parser.value(holdOption).toULong());
    return statusLine.startsWith("HTTP/1.1 302") ? 0 : 1;
}

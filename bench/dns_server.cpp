// The tests' own DNS server for the shell benchmarks: an unbound on 127.0.0.1 at a
// free port that answers only from the zones given (unbound.conf server lines, read
// from the file named), NXDOMAIN for everything else. Prints "127.0.0.1:PORT" once it
// answers and runs until it is sent SIGTERM.
//
//   dns_server ZONES-FILE

#include "tests/net/UnboundServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <unistd.h>

namespace {

int stopPipe[2] = {-1, -1};

void stop(int)
{
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(stopPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: dns_server ZONES-FILE" << Qt::endl;
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        err << "dns_server: cannot read " << file.fileName() << Qt::endl;
        return 2;
    }
    UnboundServer server(file.readAll());
    if (!server.isRunning())
        return 1;
    if (pipe(stopPipe) != 0)
        return 1;
    std::signal(SIGTERM, stop);
    QSocketNotifier stopped(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopped, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    QTextStream(stdout) << server.address().text() << Qt::endl;
    return app.exec();
}

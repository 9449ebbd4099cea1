// Fake RDAP registries on 127.0.0.1 for bench/shared_state.sh: each host answers every
// name as registered, a moment after it was asked, and counts what it was asked.
//
//   bench_fakeregistry [--answer-after MS]
//
// Prints "control PORT"; that address answers
//   GET /new?hosts=N   with N fresh registries, one line each: its RDAP base URL
//   GET /stats         with one line per registry since /new: requests, requests a
//                      second since the first came, most in any one second, most at once

#include "tests/service/FakeRdapServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHttpServer>
#include <QTcpServer>
#include <QTextStream>
#include <QTimer>
#include <QUrlQuery>

#include <memory>
#include <vector>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption answerAfterOption(QStringLiteral("answer-after"),
                                               QStringLiteral("how long a registry takes"),
                                               QStringLiteral("ms"), QStringLiteral("50"));
    parser.addOption(answerAfterOption);
    parser.process(app);

    std::vector<std::unique_ptr<FakeRdapServer>> registries;
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, [&registries] {
        for (const auto& registry : registries)
            registry->release();
    });
    answering.start(parser.value(answerAfterOption).toInt());

    QHttpServer control;
    control.route(QStringLiteral("/new"), [&registries](const QHttpServerRequest& request) {
        registries.clear();
        const int hosts = QUrlQuery(request.url()).queryItemValue(QStringLiteral("hosts")).toInt();
        QByteArray bases;
        for (int i = 0; i < hosts; ++i) {
            registries.push_back(std::make_unique<FakeRdapServer>());
            registries.back()->behaviour = FakeRdapServer::Behaviour::Domain;
            registries.back()->hold = true;
            bases += registries.back()->base().toEncoded() + '\n';
        }
        return QHttpServerResponse(QByteArrayLiteral("text/plain"), bases);
    });
    control.route(QStringLiteral("/stats"), [&registries] {
        QByteArray lines;
        for (const auto& registry : registries) {
            const QList<qint64> arrivals = registry->arrivals();
            const double seconds = arrivals.size() < 2 ? 1 : (arrivals.last() - arrivals.first()) / 1000.0;
            lines += registry->base().toEncoded() + ' ' + QByteArray::number(arrivals.size()) + ' '
                + QByteArray::number(arrivals.size() / seconds, 'f', 2) + ' '
                + QByteArray::number(registry->mostInOneSecond()) + ' '
                + QByteArray::number(registry->mostInFlight()) + '\n';
        }
        return QHttpServerResponse(QByteArrayLiteral("text/plain"), lines);
    });
    const quint16 port = control.listen(QHostAddress::LocalHost, 0);
    QTextStream(stdout) << "control " << port << Qt::endl;
    return app.exec();
}

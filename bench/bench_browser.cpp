// Runs checks one after another the way a run does, each next Navigate from inside
// the completion of the one before, and prints how many checks per second that makes.
//
//   bench_browser --server 127.0.0.1:8080 [--count 5000]
//   bench_browser --server 127.0.0.1:8080 --count 5000 --print-addresses
//
// The second form prints the same check addresses, one a line, for a client to compare with.

#include "contract/CheckAddress.h"
#include "platform/network/CurlBrowser.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <cstdio>

namespace {

// Each index gives a different name, and both modes build their addresses from it, so a client
// comparing itself with this benchmark gets the same checks in the same order.
QString entry(int index)
{
    return QStringLiteral("avelin-bench-%1.de").arg(index);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption serverOption(QStringLiteral("server"), QStringLiteral("Check service host[:port]."),
                                          QStringLiteral("address"));
    const QCommandLineOption countOption(QStringLiteral("count"), QStringLiteral("Number of checks."),
                                         QStringLiteral("n"), QStringLiteral("5000"));
    const QCommandLineOption printOption(QStringLiteral("print-addresses"),
                                         QStringLiteral("Print the check addresses instead of loading them."));
    parser.addOptions({serverOption, countOption, printOption});
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    const auto checkAddress = CheckAddress::fromServerAddress(parser.value(serverOption));
    bool countValid = false;
    const int count = parser.value(countOption).toInt(&countValid);
    // A count of 0 has to be refused here: the first Navigate below is unconditional, so one check
    // would run anyway.
    if (!checkAddress || !countValid || count < 1) {
        err << "bench_browser: --server host[:port] and --count n >= 1 are needed\n";
        return 2;
    }

    // Leaves before the browser exists, so printing loads nothing.
    if (parser.isSet(printOption)) {
        for (int i = 0; i < count; ++i)
            out << checkAddress->forEntry(entry(i)) << '\n';
        return 0;
    }

    CurlBrowser browser;
    int completed = 0;
    int answered = 0;
    QString firstFailure;
    QElapsedTimer timer;
    // Each completion starts the next check, so one is under way at a time. The counter is raised
    // first and then serves as the next index: with a count of 3, main starts entry 0, the
    // completions start 1 and 2, and the third one quits the loop.
    QObject::connect(&browser, &Browser::DocumentComplete, &app, [&](const QString& address) {
        ++completed;
        // The final address tells the outcome: one containing "free.htm" counts as an answer, and
        // of the others just the first is kept for the error message.
        if (address.contains(QLatin1String("free.htm")))
            ++answered;
        else if (firstFailure.isEmpty())
            firstFailure = address;
        if (completed < count)
            browser.Navigate(checkAddress->forEntry(entry(completed)));
        else
            app.quit();
    });

    // Started before the first Navigate, so the cost of the first connection is in the figure.
    timer.start();
    browser.Navigate(checkAddress->forEntry(entry(0)));
    app.exec();
    // Nanoseconds to seconds: 5000 checks in 2.5 s print as 2000 checks/s.
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;

    out << QStringLiteral("CurlBrowser: %1 checks in %2 s = %3 checks/s, %4 answered")
               .arg(count)
               .arg(seconds, 0, 'f', 3)
               .arg(count / seconds, 0, 'f', 0)
               .arg(answered)
        << '\n';
    // The rate above counts unanswered checks too, so exit code 1 marks a run whose figure
    // includes failures.
    if (answered != count) {
        err << "bench_browser: " << count - answered << " checks without an answer, the first: " << firstFailure
            << '\n';
        return 1;
    }
    return 0;
}

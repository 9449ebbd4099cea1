// The results box while a long run appends to it: CHECKS checks (default 100,000),
// each an event that appends its answer and the next check line, in a shown window.
// Prints the time per 10,000 checks as the log grows (it must stay flat), the whole
// time until the box shows the last line, and the memory the log and the box hold
// per check (the resident size's growth over the run, divided by the checks).
//
//   bench_logview [CHECKS]

#include "app/LogView.h"
#include "bench/ResidentSize.h"
#include "run/ResultsLog.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const int checks = argc > 1 ? QByteArray(argv[1]).toInt() : 100'000;
    ResultsLog log;
    LogView view(log);
    view.resize(457, 137);
    view.show();
    QApplication::processEvents();
    const long residentBefore = residentKiB();

    const QString stamp = QStringLiteral("18.12.2026 12:57:18");
    QElapsedTimer total;
    total.start();
    QElapsedTimer block;
    block.start();
    const int every = std::max(10'000, checks / 10);
    std::printf("%-12s %12s\n", "checks", "ms/10,000");
    for (int i = 1; i <= checks; ++i) {
        log.append(QStringLiteral("Ist noch verfügbar!\r\n"));
        log.append(stamp + QStringLiteral("   Prüfe Domain 'name%1.de'.....").arg(i));
        QApplication::processEvents(); // one check's page completes in its own event
        if (i % every == 0) {
            std::printf("%-12d %12.0f\n", i, double(block.elapsed()) * 10'000 / every);
            block.restart();
        }
    }
    // Until the box has shown the last line too: it follows the log once a frame.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::printf("%d checks in %.2f s; the log and the box hold %.0f bytes a check (the log's text alone: %.0f)\n",
                checks, total.nsecsElapsed() / 1e9, double(residentKiB() - residentBefore) * 1024 / checks,
                double(log.text().size()) * 2 / checks);
    return 0;
}

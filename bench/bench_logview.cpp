// The results box while a long run appends to it: 100,000 checks, each an event
// that appends its answer and the next check line, in a shown window. Prints the
// time per 10,000 lines as the log grows (it must stay flat) and the whole time
// until the box shows the last line.

#include "app/LogView.h"
#include "run/ResultsLog.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    ResultsLog log;
    LogView view(log);
    view.resize(457, 137);
    view.show();
    QApplication::processEvents();

    const QString stamp = QStringLiteral("18.12.2026 12:57:18");
    QElapsedTimer total;
    total.start();
    QElapsedTimer block;
    block.start();
    std::printf("%-12s %12s\n", "lines", "ms/10,000");
    for (int i = 1; i <= 100'000; ++i) {
        log.append(QStringLiteral("Ist noch verfügbar!\r\n"));
        log.append(stamp + QStringLiteral("   Prüfe Domain 'name%1.de'.....").arg(i));
        QApplication::processEvents(); // one check's page completes in its own event
        if (i % 10'000 == 0) {
            std::printf("%-12d %12lld\n", i, static_cast<long long>(block.elapsed()));
            block.restart();
        }
    }
    // Until the box shows the last line too.
    while (view.blockCount() < 100'001)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("100,000 lines in %.2f s\n", total.nsecsElapsed() / 1e9);
    return 0;
}

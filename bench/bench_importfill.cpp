// The largest list the import takes, a 16 MiB file of 1,290,000 lines, read
// (DomainListFile, in one event as the import does) and going into a shown domain
// list while a timer due every 10 ms records how late it fires: once in one insertion
// (as the window did it) and once as the window does it now, a slice an event. Prints
// for each the longest the event loop stood still, the stalls over 100 ms, the time
// until the list is in and whether the box then holds exactly the text one insertion
// gives.

#include "app/DomainListEdit.h"
#include "files/DomainListFile.h"
#include "files/SystemEncoding.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

struct Lateness
{
    qint64 longestMs = 0;
    int stalls = 0;
};

// The list's file, as large as the import takes without asking about its size.
QString list()
{
    QString text;
    for (int i = 0; text.size() < DomainListFile::maxBytes - 32; ++i)
        text += QStringLiteral("n%1.de\r\n").arg(i, 7, 10, QLatin1Char('0'));
    return text;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QString lines = list();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("liste.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(SystemEncoding::encode(lines)) < 0)
        return 1;
    file.close();
    const QString before = QStringLiteral("vorher.de\r\nvorher2.de");
    std::printf("%d lines, %.1f MiB\n", int(lines.count(u'\n')), lines.size() / 1048576.0);
    std::printf("%-22s %14s %12s %12s %12s\n", "", "longest stall", "over 100 ms", "seconds", "text exact");
    QString expected;
    for (const bool inSlices : {false, true}) {
        DomainListEdit box;
        box.resize(289, 121);
        box.setPlainText(QStringLiteral("vorher.de\nvorher2.de"));
        box.show();
        QApplication::processEvents();

        Lateness lateness;
        QElapsedTimer total;
        QElapsedTimer since;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 late = since.elapsed() - 10;
            lateness.longestMs = std::max(lateness.longestMs, late);
            lateness.stalls += late > 100 ? 1 : 0;
            since.restart();
        });
        total.start();
        since.start();
        tick.start(10);
        QTimer::singleShot(0, [&] {
            const QString read = DomainListFile::read(path)->lines;
            if (inSlices) {
                box.appendCrlfText(read);
            } else {
                QTextCursor end(box.document());
                end.movePosition(QTextCursor::End);
                end.insertText(QString(read).replace(QLatin1String("\r\n"), QLatin1String("\n")));
            }
        });
        // Until the list is in and the box has shown it.
        QApplication::processEvents();
        while (box.isFilling())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
        const double seconds = total.nsecsElapsed() / 1e9;
        tick.stop();
        const QString text = box.crlfText();
        if (!inSlices)
            expected = text;
        std::printf("%-22s %11lld ms %12d %12.2f %12s\n", inSlices ? "a slice an event" : "one insertion",
                    lateness.longestMs, lateness.stalls, seconds,
                    text == expected && text == before + lines ? "yes" : "NO");
    }
    return 0;
}

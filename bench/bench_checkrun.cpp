// The client's own cost per check: the engine driven by a browser that answers at
// once, over 10,000 and 100,000 entries (every tenth one a wildcard). Prints entries
// per second, the ratio of the two times (linear would be 10) and peak memory.

#include "platform/Browser.h"
#include "platform/MessageDialog.h"
#include "run/CheckRun.h"
#include "run/Clock.h"
#include "run/RunView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

// Takes the network out of the measurement: whatever address is asked, the same free page is
// reported, so the time left is the engine's and the event loop's.
class InstantBrowser : public Browser
{
public:
    void Navigate(const QString&) override
    {
        // Through the event loop, as the real one: a run must never recurse.
        QMetaObject::invokeMethod(this, [this] { emit DocumentComplete(m_page); }, Qt::QueuedConnection);
    }
    // A completion already queued by Navigate is not withdrawn here and still arrives.
    void Stop() override {}

private:
    const QString m_page = QStringLiteral("http://127.0.0.1/avelin/free.htm");
};

class IdleView : public RunView
{
public:
    QString Text1() const override { return list; }
    bool Check3() const override { return false; }
    QString Text5() const override { return {}; }
    void setButtonEnabled(Button button, bool enabled) override
    {
        // Command1 becoming enabled again is taken as the end of the run, and this exit is what
        // lets exec() in runOnce return.
        if (button == Button::Command1 && enabled)
            QCoreApplication::exit(0);
    }
    void setProgressBar1(float) override {}

    QString list;
};

class SilentDialog : public MessageDialog
{
public:
    void inform(const QString&, const QString&) override {}
    bool ask(const QString&, const QString&) override { return false; }
};

struct Figures
{
    qint64 checks;
    double seconds;
};

// Builds its own view, browser and engine for each size, so the second run starts without results
// from the first.
Figures runOnce(int entries)
{
    IdleView view;
    // Indexes 9, 19, 29 and so on become wildcards, which makes 1,000 of them in 10,000 entries.
    // The list is complete before the timer starts, so building it is not measured.
    for (int i = 0; i < entries; ++i)
        view.list += (i % 10 == 9 ? QStringLiteral("wild%1.*") : QStringLiteral("name%1.de")).arg(i)
            + QStringLiteral("\r\n");
    InstantBrowser browser;
    SilentDialog dialog;
    SystemClock clock;
    CheckRun run(view, browser, dialog, *CheckAddress::fromServerAddress(QStringLiteral("127.0.0.1")), clock);

    QElapsedTimer timer;
    timer.start();
    // Click from inside the event loop: an exit() called before exec() has begun would be lost,
    // and the loop would then wait for an end that had already passed.
    QTimer::singleShot(0, &run, &CheckRun::Command1_Click);
    QCoreApplication::exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    // Counted in the results text after the time was taken, so the search costs the figure
    // nothing. The rates printed are therefore per reported check, not per list entry.
    const qint64 checks = run.Text2().text().count(QStringLiteral("Ist noch verfügbar!"));
    return {checks, seconds};
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const Figures small = runOnce(10'000);
    const Figures large = runOnce(100'000);
    rusage usage {};
    // The peak covers the whole process up to here, both runs included. Linux gives ru_maxrss in
    // kilobytes, hence the division by 1024 for megabytes.
    getrusage(RUSAGE_SELF, &usage);

    std::printf("%-10s %10s %10s %14s\n", "entries", "checks", "seconds", "checks/second");
    std::printf("%-10d %10lld %10.3f %14.0f\n", 10'000, static_cast<long long>(small.checks), small.seconds,
                small.checks / small.seconds);
    std::printf("%-10d %10lld %10.3f %14.0f\n", 100'000, static_cast<long long>(large.checks), large.seconds,
                large.checks / large.seconds);
    // Ten times the entries should take ten times as long, so 11 leaves a tenth for noise. The
    // targets are only printed; the exit code does not depend on them.
    std::printf("time(100k) / time(10k): %.2f (target <= 11)\n", large.seconds / small.seconds);
    std::printf("peak memory: %.1f MB (target <= 200)\n", usage.ru_maxrss / 1024.0);
    return 0;
}

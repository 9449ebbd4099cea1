/*
 * Carries signals to the event loop through one pipe shared by the whole process: the handler
 * writes a byte, and the notifier's slot reads it and emits received().
 */
#include "core/ProcessSignals.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

extern "C" void onSignal(int signal)
{
    const auto byte = static_cast<unsigned char>(signal);
    // write() may be called in a signal handler; on a full pipe it fails instead of blocking.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

ProcessSignals::ProcessSignals(QObject* parent) : QObject(parent)
{
    Q_ASSERT(signalPipe[0] < 0);
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        // Several signals may wait behind one activation, so this reads until the pipe is empty.
        while (::read(signalPipe[0], &byte, 1) > 0)
            emit received(byte);
    });
}

ProcessSignals::~ProcessSignals()
{
    // The handlers go before the pipe closes, or a late signal would write to a closed descriptor.
    for (const int signal : std::as_const(m_watched))
        std::signal(signal, SIG_DFL);
    m_notifier.reset();
    for (int& end : signalPipe) {
        if (end >= 0)
            ::close(std::exchange(end, -1));
    }
}

void ProcessSignals::watch(int signal, Repeat repeat)
{
    if (!m_notifier)
        return;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | (repeat == Repeat::Once ? SA_RESETHAND : 0);
    sigaction(signal, &action, nullptr);
    m_watched.append(signal);
}

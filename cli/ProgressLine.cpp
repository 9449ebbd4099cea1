/*
 * Redraws a status line on standard error every 200 ms from the queue's progress(). Each draw
 * overwrites the one before; clear() takes the line off so that other output can follow, and the
 * next tick brings it back. Whoever writes to the same terminal has to call clear() first.
 */
#include "cli/ProgressLine.h"

#include "cli/CheckQueue.h"

#include <QLocale>

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const QLocale german(QLocale::German, QLocale::Germany);

// "0:07", "12:40", "3:05:00".
QString duration(std::chrono::seconds left)
{
    const qint64 seconds = left.count();
    const QString minutesAndSeconds = QStringLiteral("%1:%2")
                                          .arg(seconds / 60 % 60)
                                          .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (seconds < 3600)
        return minutesAndSeconds;
    // 11100 seconds give "5:00" above, which is padded to "05:00" here and becomes "3:05:00".
    return QStringLiteral("%1:%2").arg(seconds / 3600).arg(minutesAndSeconds.rightJustified(5, u'0'));
}

int terminalWidth()
{
    winsize size{};
    // A terminal may also report zero columns; that counts as unknown and gives 80 too.
    return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

void writeToTerminal(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace

ProgressLine::ProgressLine(const CheckQueue& queue, QObject* parent)
    : QObject(parent), m_queue(queue), m_plain(qgetenv("TERM") == "dumb")
{
    connect(&m_timer, &QTimer::timeout, this, &ProgressLine::draw);
    m_timer.start(200ms);
}

ProgressLine::~ProgressLine()
{
    clear();
}

bool ProgressLine::isWanted()
{
    return isatty(STDERR_FILENO);
}

QString ProgressLine::text(const CheckProgress& progress)
{
    // The plus sign marks a total that is not final yet, as in "1.200/5.000+ geprüft".
    QString line = QStringLiteral("%1/%2%3 geprüft, %4 frei")
                       .arg(german.toString(qlonglong(progress.done)),
                            german.toString(qlonglong(progress.total)),
                            progress.totalKnown ? QString() : QStringLiteral("+"),
                            german.toString(qlonglong(progress.free)));
    if (!progress.slowestSuffix.isEmpty())
        line += QStringLiteral(", am langsamsten: .") + progress.slowestSuffix;
    if (progress.timeLeft)
        line += QStringLiteral(", noch etwa ") + duration(*progress.timeLeft);
    return line;
}

// Without escape sequences, blanks take the line back.
void ProgressLine::clear()
{
    // Nothing is written unless a line is showing, so repeated calls do no harm to other output.
    if (!std::exchange(m_shown, false))
        return;
    writeToTerminal(m_plain ? '\r' + QByteArray(m_shownLength, ' ') + '\r' : QByteArrayLiteral("\r\x1b[K"));
}

void ProgressLine::draw()
{
    // Cut to the terminal's width: a wrapped line could not be taken back.
    const QString line = text(m_queue.progress()).left(terminalWidth() - 1);
    // Without an erase sequence a shorter line is padded over the longer one before it: 36
    // characters after 40 get four blanks.
    writeToTerminal(m_plain ? '\r' + line.leftJustified(m_shownLength).toUtf8()
                            : QByteArrayLiteral("\r\x1b[K") + line.toUtf8());
    m_shown = true;
    m_shownLength = line.size();
}

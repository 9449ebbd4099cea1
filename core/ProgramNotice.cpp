#include "core/ProgramNotice.h"
#include "core/ExitCode.h"

#include <QCoreApplication>
#include <QTextStream>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Under systemd stderr may be the journal, which names the program before each line
// itself: it says so in JOURNAL_STREAM, the device and inode of that stream.
bool toJournal()
{
#ifdef Q_OS_UNIX
    const QByteArray stream = qgetenv("JOURNAL_STREAM");
    struct stat status {};
    return !stream.isEmpty() && ::fstat(STDERR_FILENO, &status) == 0
        && stream == QByteArray::number(quint64(status.st_dev)) + ':' + QByteArray::number(quint64(status.st_ino));
#else
    return false;
#endif
}

} // namespace

void ProgramNotice::tell(const QString& message)
{
    static const bool journal = toJournal();
    QTextStream out(stderr);
    if (!journal)
        out << QCoreApplication::applicationName() << ": ";
    out << message << Qt::endl;
}

int ProgramNotice::refuse(const QString& message)
{
    tell(message);
    return ExitCode::badStart;
}

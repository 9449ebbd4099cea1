/*
 * Writes a notice to standard error and, for a refused start, supplies the exit code.
 */
#include "core/ProgramNotice.h"
#include "core/ExitCode.h"

#include <QCoreApplication>
#include <QTextStream>

void ProgramNotice::tell(const QString& message)
{
    QTextStream(stderr) << QCoreApplication::applicationName() << ": " << message << Qt::endl;
}

int ProgramNotice::refuse(const QString& message)
{
    tell(message);
    return ExitCode::badStart;
}

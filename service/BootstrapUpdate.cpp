/*
 * Runs one refresh to its end on the application's event loop, then turns its outcome into a line
 * of text and an exit code.
 */
#include "service/BootstrapUpdate.h"
#include "core/ExitCode.h"
#include "net/CurlMulti.h"
#include "service/registry/BootstrapRefresh.h"
#include "service/registry/RegistryDataFiles.h"

#include <QCoreApplication>
#include <QTextStream>

int updateBootstrap(const QUrl& source, QTextStream& out)
{
    CurlMulti network;
    BootstrapRefresh refresh(network, source, RegistryDataFiles::refreshedBootstrap());
    BootstrapRefresh::Outcome outcome;
    // Copied, because the signal's reference need not outlive the call; quit then lets exec
    // return.
    QObject::connect(&refresh, &BootstrapRefresh::finished, QCoreApplication::instance(),
                     [&outcome](const BootstrapRefresh::Outcome& ended) {
        outcome = ended;
        QCoreApplication::quit();
    });
    refresh.start();
    QCoreApplication::exec();
    out << outcome.text << Qt::endl;
    // Kept alone counts as a failure.
    return outcome.kind == BootstrapRefresh::Outcome::Kind::Kept ? ExitCode::updateFailed : ExitCode::success;
}

#pragma once

#include <QUrl>

class QTextStream;

// avelin-server --update-registry-data: one refresh of the RDAP bootstrap in the state
// folder, its outcome on out; the exit code to end with.
int updateBootstrap(const QUrl& source, QTextStream& out);

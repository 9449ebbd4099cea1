#pragma once

#include "service/CheckServer.h"
#include "service/http/AccessLog.h"

#include <QFile>
#include <QHostAddress>
#include <QTemporaryDir>

// A check server on 127.0.0.1 at a free port that writes its access log into a folder of
// its own.
struct LoggedServer
{
    explicit LoggedServer(const RegistryConfig& config) : server(config)
    {
        Result<std::unique_ptr<AccessLog>> log = AccessLog::open(logPath);
        if (log)
            server.setAccessLog(std::move(*log));
        listening = log ? server.listen(QHostAddress::LocalHost, 0) : Result<void>(Failure{log.reason()});
    }

    // The access log's lines so far.
    qsizetype loggedLines() const
    {
        QFile written(logPath);
        return written.open(QIODevice::ReadOnly) ? written.readAll().count('\n') : -1;
    }

    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("access.log"));
    CheckServer server;
    Result<void> listening;
};

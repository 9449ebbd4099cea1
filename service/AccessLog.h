#pragma once

#include "core/Result.h"

#include <QFile>
#include <QString>

#include <memory>

struct HttpRequest;

// What the service was asked: one line per request, its method and target, appended
// to a file. Nothing else of a request is kept.
class AccessLog
{
public:
    // Fails, in German, when the file cannot be opened for appending.
    static Result<std::unique_ptr<AccessLog>> open(const QString& path);

    // Opens the file by its name again, after logrotate has moved it away; on failure the
    // log goes on in the file it had.
    Result<void> reopen();
    QString path() const { return m_file->fileName(); }

    // "GET /cgi-bin/avelin/avelin.cgi?domain=m%C3%BCller.de" and a line end.
    void record(const HttpRequest& request);

private:
    AccessLog() = default;
    static Result<std::unique_ptr<QFile>> openFile(const QString& path);

    std::unique_ptr<QFile> m_file;
};

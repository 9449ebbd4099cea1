#pragma once

#include "core/Result.h"

#include <QFile>
#include <QMutex>
#include <QString>

#include <chrono>
#include <memory>

struct HttpRequest;
struct HttpResponse;

// What the service was asked and answered, one line per request in the combined
// format that nginx writes by default, so that log tools read it, with two fields
// more: how long the answer took, in seconds, and its source ("-" for no check).
//   127.0.0.1 - - [18/Dec/2026:22:38:30 +0000] "GET /cgi-bin/avelin/avelin.cgi?domain=m%C3%BCller.de
//   HTTP/1.1" 302 0 "-" "curl/7.88.1" 0.012 rdap
class AccessLog
{
public:
    // Fails, in German, when the file cannot be opened for appending.
    static Result<std::unique_ptr<AccessLog>> open(const QString& path);

    // Opens the file by its name again, after logrotate has moved it away; on failure the
    // log goes on in the file it had.
    Result<void> reopen();
    QString path() const;

    // source is the answer's source, empty for a request that was no check.
    void record(const HttpRequest& request, const HttpResponse& response, std::chrono::microseconds took,
                const QByteArray& source);

private:
    AccessLog() = default;
    static Result<std::unique_ptr<QFile>> openFile(const QString& path);

    // Each of the service's threads records its own requests.
    mutable QMutex m_lock;
    std::unique_ptr<QFile> m_file;
};

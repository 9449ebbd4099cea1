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

    // "GET /cgi-bin/avelin/avelin.cgi?domain=m%C3%BCller.de" and a line end.
    void record(const HttpRequest& request);

private:
    AccessLog() = default;

    QFile m_file;
};

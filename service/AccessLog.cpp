#include "service/AccessLog.h"
#include "service/HttpRequest.h"

namespace {

// The method and the target as received, the target percent-encoded as it came.
// Printable ASCII only, so that no request can break a line of the log or forge one.
QByteArray requestLine(const HttpRequest& request)
{
    QByteArray line = request.method + ' ';
    for (const char c : request.target) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte < 0x7f)
            line.append(c);
        else
            line.append('%').append(QByteArray::number(byte, 16).rightJustified(2, '0').toUpper());
    }
    return line + '\n';
}

} // namespace

Result<std::unique_ptr<QFile>> AccessLog::openFile(const QString& path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append))
        return Failure{QStringLiteral("Das Anfrageprotokoll „%1“ kann nicht geöffnet werden: %2")
                           .arg(path, file->errorString())};
    return file;
}

Result<std::unique_ptr<AccessLog>> AccessLog::open(const QString& path)
{
    Result<std::unique_ptr<QFile>> file = openFile(path);
    if (!file)
        return Failure{file.reason()};
    std::unique_ptr<AccessLog> log(new AccessLog);
    log->m_file = std::move(*file);
    return log;
}

Result<void> AccessLog::reopen()
{
    Result<std::unique_ptr<QFile>> file = openFile(m_file->fileName());
    if (!file)
        return Failure{file.reason()};
    m_file = std::move(*file);
    return {};
}

void AccessLog::record(const HttpRequest& request)
{
    // Flushed at once: whoever reads the file reads it while the service runs.
    m_file->write(requestLine(request));
    m_file->flush();
}

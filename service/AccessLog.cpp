#include "service/AccessLog.h"

#include <QHttpServerRequest>
#include <QMetaEnum>

namespace {

QByteArray requestLine(const QHttpServerRequest& request)
{
    const char* method = QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(
        static_cast<int>(request.method()));
    // The target as received, in its percent-encoded form. Printable ASCII only, so
    // that no request can break a line of the log or forge one.
    QByteArray target;
    for (const char c : request.url().toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte < 0x7f)
            target.append(c);
        else
            target.append('%').append(QByteArray::number(byte, 16).rightJustified(2, '0').toUpper());
    }
    return QByteArray(method).toUpper() + ' ' + target + '\n';
}

} // namespace

Result<std::unique_ptr<AccessLog>> AccessLog::open(const QString& path)
{
    std::unique_ptr<AccessLog> log(new AccessLog);
    log->m_file.setFileName(path);
    if (!log->m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        return Failure{QStringLiteral("Das Anfrageprotokoll „%1“ kann nicht geöffnet werden: %2")
                           .arg(path, log->m_file.errorString())};
    return log;
}

void AccessLog::record(const QHttpServerRequest& request)
{
    // Flushed at once: whoever reads the file reads it while the service runs.
    m_file.write(requestLine(request));
    m_file.flush();
}

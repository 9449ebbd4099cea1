#include "service/http/AccessLog.h"
#include "core/LocalTime.h"
#include "service/http/HttpRequest.h"
#include "service/http/HttpResponse.h"

#include <QDateTime>

#include <cstdlib>

namespace {

bool isPrintable(unsigned char byte)
{
    return byte > 0x20 && byte < 0x7f && byte != '"' && byte != '\\';
}

QByteArray hex(unsigned char byte)
{
    return QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
}

// The target as received, percent-encoded as it came, and every byte that could end
// the quoted field, break the line or forge another encoded as well.
QByteArray target(const QByteArray& bytes)
{
    QByteArray text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (isPrintable(byte))
            text.append(c);
        else
            text.append('%').append(hex(byte));
    }
    return text;
}

// A header as nginx writes it: "-" when there is none, and \xHH for what could end it.
QByteArray field(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QByteArrayLiteral("-");
    QByteArray text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (isPrintable(byte) || byte == ' ')
            text.append(c);
        else
            text.append("\\x").append(hex(byte));
    }
    return text;
}

// "-" for a request refused before its request line was read whole.
QByteArray requestLine(const HttpRequest& request)
{
    if (request.method.isEmpty())
        return QByteArrayLiteral("-");
    return field(request.method) + ' ' + target(request.target) + ' ' + field(request.version);
}

// [18/Dec/2026:22:38:30 +0100]: English month names whatever the locale, the zone as an offset.
QByteArray localTime(const QDateTime& now)
{
    static constexpr const char* months[]
        = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int offset = now.offsetFromUtc() / 60;
    const QDate date = now.date();
    return QStringLiteral("[%1/%2/%3:%4 %5%6%7]")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1StringView(months[date.month() - 1]))
        .arg(date.year())
        .arg(now.time().toString(QStringLiteral("HH:mm:ss")))
        .arg(QLatin1Char(offset < 0 ? '-' : '+'))
        .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
        .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'))
        .toLatin1();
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
    Result<std::unique_ptr<QFile>> file = openFile(path());
    if (!file)
        return Failure{file.reason()};
    const QMutexLocker locked(&m_lock);
    m_file = std::move(*file);
    return {};
}

QString AccessLog::path() const
{
    const QMutexLocker locked(&m_lock);
    return m_file->fileName();
}

void AccessLog::record(const HttpRequest& request, const HttpResponse& response, std::chrono::microseconds took,
                       const QByteArray& source)
{
    const QByteArray line = request.peer.toString().toLatin1() + " - - " + localTime(LocalTime::now())
        + " \"" + requestLine(request) + "\" "
        + QByteArray::number(response.status) + ' '
        + QByteArray::number(request.method == "HEAD" ? 0 : response.body.size()) + " \"" + field(request.referer)
        + "\" \"" + field(request.userAgent) + "\" " + QByteArray::number(double(took.count()) / 1e6, 'f', 3) + ' '
        + (source.isEmpty() ? QByteArrayLiteral("-") : source) + '\n';
    // Flushed at once: whoever reads the file reads it while the service runs.
    const QMutexLocker locked(&m_lock);
    m_file->write(line);
    m_file->flush();
}

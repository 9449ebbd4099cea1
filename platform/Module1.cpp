/*
 * Asks Windows for its directory and leaves judging the answer to windowsDirFrom, which needs no
 * Windows call.
 */
#include "platform/Module1.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace Module1 {

namespace {

constexpr unsigned bufferSize = 255;

QString withBackslash(QString dir)
{
    if (!dir.endsWith(QLatin1Char('\\')))
        dir.append(QLatin1Char('\\'));
    return dir;
}

} // namespace

QString windowsDirFrom(QByteArrayView buffer, unsigned n, const QString& windirVariable)
{
    // On success n leaves out the terminating null, so 254 is the most that fits; for a buffer too
    // small it is the size needed, null included.
    if (n == 0 || n >= bufferSize || n > static_cast<unsigned>(buffer.size()))
        return withBackslash(windirVariable.isEmpty() ? QStringLiteral("C:\\WINDOWS") : windirVariable);
    return withBackslash(QString::fromLocal8Bit(buffer.first(n)));
}

QString GetWindowsDir()
{
#ifdef Q_OS_WIN
    QByteArray buffer(bufferSize, ' ');
    const UINT n = GetWindowsDirectoryA(buffer.data(), bufferSize);
    return windowsDirFrom(buffer, n, qEnvironmentVariable("WINDIR"));
#else
    return {};
#endif
}

} // namespace Module1

#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <chrono>

class QUrl;

// The proxy that the system's settings name for an address, in the form libcurl
// takes it: empty for a direct connection. Asking the system costs more than a
// whole check, so its answer is kept for a while for each scheme, host and port.
class SystemProxy
{
public:
    QByteArray forUrl(const QUrl& url);

    // Settings changed meanwhile apply to the checks after this long.
    static constexpr std::chrono::seconds kept{30};

private:
    struct Answer
    {
        QByteArray proxy;
        std::chrono::steady_clock::time_point asked;
    };

    QHash<QString, Answer> m_answers;
};

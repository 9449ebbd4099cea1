#pragma once

#include <QString>
#include <QUrl>

// Servers nobody on the way can answer for: this machine itself, and one reached over
// https. What comes from anywhere else may have been changed on its way.
namespace SafeOrigin {

// "localhost" or a loopback address (127.0.0.0/8, ::1), as a URL gives its host.
bool isThisMachine(const QString& host);
// An https URL, or plain http to this machine (as for a test).
bool isSafe(const QUrl& url);

} // namespace SafeOrigin

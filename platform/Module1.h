#pragma once

#include <QByteArrayView>
#include <QString>

// The name the window's code has always had; it holds only GetWindowsDir.
namespace Module1 {

// The Windows directory, always ending in a backslash. Empty on systems that have
// none: there the programs it would name are started through the desktop.
QString GetWindowsDir();

// The part of GetWindowsDir that does not need Windows: n is what the system
// reported for the buffer; 0 or more than the buffer holds means it failed, and
// then the WINDIR variable (or "C:\WINDOWS\") stands in.
QString windowsDirFrom(QByteArrayView buffer, unsigned n, const QString& windirVariable);

} // namespace Module1

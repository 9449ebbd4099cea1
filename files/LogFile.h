#pragma once

#include "core/Result.h"

#include <QString>

// The results log file: each save appends the whole log and one CR LF, creating
// the file when it is missing. The name is used exactly as typed. A failure tells
// the user why, in German.
class LogFile
{
public:
    static Result<void> append(const QString& fileName, QStringView logText);
    // Creates or empties the file, then writes the text and one CR LF.
    static Result<void> replace(const QString& fileName, QStringView logText);
};

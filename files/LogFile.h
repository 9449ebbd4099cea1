#pragma once

#include <QString>

// The results log file: each save appends the whole log and one CR LF, creating
// the file when it is missing. The name is used exactly as typed.
class LogFile
{
public:
    struct Outcome
    {
        bool saved = false;
        QString reason; // German, for the user, when not saved
    };

    static Outcome append(const QString& fileName, QStringView logText);
    // Creates or empties the file, then writes the text and one CR LF.
    static Outcome replace(const QString& fileName, QStringView logText);
};

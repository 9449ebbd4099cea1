#pragma once

#include "core/Result.h"
#include "files/FileFault.h"

#include <QString>

// A domain-list file read in one go: opened at the path exactly as given, read,
// closed, and turned into the lines to append to the domain list. What cannot be a
// domain list is refused or asked about before anything freezes the window.
class DomainListFile
{
public:
    // About a million domain names, more than a run checks in many days: a larger
    // file is no list for this tool, and taking it in would only tie up the window.
    static constexpr qint64 maxBytes = 16 * 1024 * 1024;
    // Above this, appending to the domain list takes many seconds (about seven per
    // million lines), so the user decides.
    static constexpr qsizetype maxFieldsWithoutAsking = 1'000'000;

    struct Lines
    {
        // Every field followed by CR LF, to append as it is.
        QString lines;
        qsizetype fieldCount = 0;
        // German, naming the file: what to ask the user before appending; empty when
        // there is nothing to ask.
        QString question;
    };

    // Fails, in German and naming the file, when it cannot be a domain list.
    static Result<Lines> read(const QString& path);
    // What read makes of the file's bytes once they are in; path only names the
    // file in the question.
    static Lines fromBytes(QByteArray bytes, const QString& path);

    // Why the file cannot be read, in German from start to end; opened: it could be
    // opened, but reading it failed.
    static Failure unreadable(const QString& path, FileFault fault, bool opened);
};

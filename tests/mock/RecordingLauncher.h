#pragma once

#include "platform/ProgramLauncher.h"

#include <QStringList>

// Records the command lines instead of starting anything.
class RecordingLauncher : public ProgramLauncher
{
public:
    bool start(const QString& commandLine) override
    {
        started.append(commandLine);
        return succeeds;
    }

    QStringList started;
    bool succeeds = true;
};

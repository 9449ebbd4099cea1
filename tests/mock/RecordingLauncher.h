#pragma once

#include "platform/ProgramLauncher.h"

#include <QStringList>

// Records the command lines instead of starting anything.
class RecordingLauncher : public ProgramLauncher
{
    Q_OBJECT

public:
    void start(const QString& commandLine) override
    {
        started.append(commandLine);
        if (!succeeds)
            emit failed(commandLine);
    }

    QStringList started;
    bool succeeds = true; // false: each program fails at once
};

#pragma once

#include <QString>

// Starts a program from a command line in a normal window and returns at once,
// without waiting for it. Behind an interface so that tests record the command lines.
class ProgramLauncher
{
public:
    virtual ~ProgramLauncher() = default;
    // False when the program could not be started.
    virtual bool start(const QString& commandLine) = 0;
};

#pragma once

#include <QObject>
#include <QString>

// Starts a program from a command line in a normal window and returns at once,
// without waiting for it. Behind an interface so that tests record the command lines.
class ProgramLauncher : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void start(const QString& commandLine) = 0;

signals:
    // The program could not be started, or said that it could not open what it was
    // given; at once or later through the event loop, since that takes it a while.
    void failed(const QString& commandLine);
};

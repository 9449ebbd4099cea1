#pragma once

#include "platform/ProgramLauncher.h"

// The real launcher. On Windows the command line goes to the system unchanged.
// Elsewhere there is no help viewer or Notepad to start, so the two programs the
// window starts are mapped to the desktop: "hh.exe FILE" and "notepad.exe FILE"
// open FILE with xdg-open in the desktop's default application for it (a browser
// for the help page, a text editor for the results).
class DesktopLauncher : public ProgramLauncher
{
    Q_OBJECT

public:
    using ProgramLauncher::ProgramLauncher;
    ~DesktopLauncher() override;

    void start(const QString& commandLine) override;
};

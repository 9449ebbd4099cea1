#pragma once

#include <QString>

// The visible controls that a run reads or writes; the window implements it.
class RunView
{
public:
    // The buttons a run switches: disabled while it runs, except Command2.
    enum class Button {
        Command1, // "&Start": starts a run
        Command2, // "&Abbruch": cancels it; enabled only while a run is active
        Command4, // "&Hilfe": opens the help
        Command5, // "&Importieren": imports the chosen file into the domain list
        Command6, // "&Jetzt speichern": saves the log file now
    };

    virtual ~RunView() = default;

    // Text1, "Zu prüfende Domains": the domain list, lines separated by CR LF.
    virtual QString Text1() const = 0;
    // Check3, "Logdatei speichern als:": save the log file at the end of every run.
    virtual bool Check3() const = 0;
    // Text5, beside Check3: the log file's name, "avelin.log" at first.
    virtual QString Text5() const = 0;
    virtual void setButtonEnabled(Button button, bool enabled) = 0;
    virtual void setProgressBar1(float percent) = 0;
};

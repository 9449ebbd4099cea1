#pragma once

#include <QString>

// The visible controls that a run reads or writes; the window implements it.
class RunView
{
public:
    enum class Button { Command1, Command2, Command4, Command5, Command6 };

    virtual ~RunView() = default;

    // The domain list, lines separated by CR LF.
    virtual QString Text1() const = 0;
    virtual bool Check3() const = 0;
    virtual QString Text5() const = 0;
    virtual void setButtonEnabled(Button button, bool enabled) = 0;
    virtual void setProgressBar1(float percent) = 0;
};

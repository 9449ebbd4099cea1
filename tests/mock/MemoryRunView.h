/*
 * Lets a test play the user of a run's window: it sets the plain fields that the getters return
 * and reads back the button states and progress written through the overrides.
 */
#pragma once

#include "run/RunView.h"

#include <QMap>
#include <QList>

// The visible controls of a run, kept in memory.
class MemoryRunView : public RunView
{
public:
    QString Text1() const override { return text1; }
    bool Check3() const override { return check3; }
    QString Text5() const override { return text5; }
    void setButtonEnabled(Button button, bool enabled) override { buttons[button] = enabled; }
    void setProgressBar1(float percent) override
    {
        progress = percent;
        progressHistory.append(percent);
    }

    // A button that was never set counts as enabled.
    bool enabled(Button button) const { return buttons.value(button, true); }

    QString text1;
    bool check3 = false;
    QString text5 = QStringLiteral("avelin.log");
    QMap<Button, bool> buttons;
    float progress = 0;
    QList<float> progressHistory;
};

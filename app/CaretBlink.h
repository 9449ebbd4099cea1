#pragma once

#include <QTimer>

class QWidget;

// A text box's caret blinking as the desktop has it, steady where the desktop wants
// no blinking: on at once after each move, then off and on.
class CaretBlink : public QTimer
{
    Q_OBJECT

public:
    explicit CaretBlink(QWidget& box);

    bool isOn() const { return m_on; }
    // On, and blinking from now.
    void restart();
    // Off until the next restart.
    void halt();

private:
    QWidget& m_box;
    bool m_on = false;
};

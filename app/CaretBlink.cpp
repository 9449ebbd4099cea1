#include "app/CaretBlink.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QWidget>

CaretBlink::CaretBlink(QWidget& box) : m_box(box)
{
    connect(this, &QTimer::timeout, this, [this] {
        m_on = !m_on;
        m_box.update();
    });
}

void CaretBlink::restart()
{
    m_on = true;
    // The desktop's time is for a whole blink, off and on.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (flash > 0)
        start(flash / 2);
    m_box.update();
}

void CaretBlink::halt()
{
    stop();
    m_on = false;
    m_box.update();
}

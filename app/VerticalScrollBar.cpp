/*
 * Keeps a box's vertical scroll bar visible and enables it only while its range is not empty.
 */
#include "app/VerticalScrollBar.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace VerticalScrollBar {

void showAlways(QAbstractScrollArea& box)
{
    box.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QScrollBar* bar = box.verticalScrollBar();
    // Set once here, since rangeChanged reports only later changes.
    bar->setEnabled(bar->maximum() > bar->minimum());
    QObject::connect(bar, &QScrollBar::rangeChanged, bar,
                     [bar](int minimum, int maximum) { bar->setEnabled(maximum > minimum); });
}

} // namespace VerticalScrollBar

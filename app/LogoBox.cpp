/*
 * Shows the logo from the resources and reports a left click on it as Click().
 */
#include "app/LogoBox.h"

#include <QMouseEvent>

LogoBox::LogoBox(QWidget* parent)
    : QLabel(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setPixmap(QPixmap(QStringLiteral(":/logo.png")));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void LogoBox::mouseReleaseEvent(QMouseEvent* event)
{
    // Dragging off the logo before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Click();
    QLabel::mouseReleaseEvent(event);
}

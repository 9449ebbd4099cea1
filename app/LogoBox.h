#pragma once

#include <QLabel>

// The maker's logo in a 2-pixel border, with a pointing hand: it is clickable.
class LogoBox : public QLabel
{
    Q_OBJECT

public:
    explicit LogoBox(QWidget* parent = nullptr);

signals:
    void Click();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

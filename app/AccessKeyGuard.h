#pragma once

#include <QObject>

// Alt and a key is an access key: it clicks the button whose caption underlines the
// key, or does nothing. Qt leaves one that clicks no button (a disabled button's, a
// letter no caption has) to the focused text box, which on X11 types the letter:
// "avelin.log" became "avelin.loga" and the next save went to another file. Watching a
// text box, this keeps such a key from it; AltGr (Ctrl+Alt on Windows) still types.
class AccessKeyGuard : public QObject
{
    Q_OBJECT

public:
    explicit AccessKeyGuard(QObject* parent = nullptr) : QObject(parent) {}

    // Guards the widget, and keeps the guard as long as the widget lives.
    static void guard(QWidget& textBox);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

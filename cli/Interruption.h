#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

// Ctrl-C as an event: the first one is reported through requested() once the
// event loop runs; a second one ends the program at once, as usual.
class Interruption : public QObject
{
    Q_OBJECT

public:
    explicit Interruption(QObject* parent = nullptr);
    ~Interruption() override;

    bool isRequested() const { return m_requested; }

signals:
    void requested();

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_requested = false;
};

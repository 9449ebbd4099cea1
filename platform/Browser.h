#pragma once

#include <QObject>
#include <QString>

// What the check run needs of a web browser: load an address, stop, and hear when
// the document finally shown has completed. The page itself is never looked at.
class Browser : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Returns at once; the completion always arrives later through the event loop.
    // A new navigation replaces the one in progress, whose completion then never comes.
    virtual void Navigate(const QString& address) = 0;
    // Abandons the load in progress; no completion of it arrives afterwards.
    virtual void Stop() = 0;

signals:
    // The address of the document finally reached, after any redirection.
    void DocumentComplete(const QString& address);
};

#pragma once

#include "platform/Browser.h"

#include <QStringList>

// Records what it is asked to load; the test completes loads when it chooses.
class FakeBrowser : public Browser
{
    Q_OBJECT

public:
    using Browser::Browser;

    void Navigate(const QString& address) override
    {
        navigated.append(address);
        loading = true;
    }
    void Stop() override
    {
        ++stops;
        loading = false;
    }

    void complete(const QString& address)
    {
        loading = false;
        emit DocumentComplete(address);
    }

    QStringList navigated;
    int stops = 0;
    bool loading = false;
};

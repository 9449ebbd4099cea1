/*
 * Carries the duty to give back a start that was granted, and moves it between owners so that it
 * is done once.
 */
#include "service/StartPermit.h"

#include <memory>

StartPermit& StartPermit::operator=(StartPermit&& other) noexcept
{
    if (this != &other) {
        release();
        m_release = std::exchange(other.m_release, {});
    }
    return *this;
}

void StartPermit::release()
{
    // Emptied before the call, so a second release, even from within the callback, does nothing.
    if (const std::function<void()> release = std::exchange(m_release, {}))
        release();
}

StartPermit StartPermit::both(StartPermit first, StartPermit second)
{
    // std::function needs a copyable target; the two are moved in once.
    auto pair = std::make_shared<std::pair<StartPermit, StartPermit>>(std::move(first), std::move(second));
    // Released in the order given, first before second.
    return StartPermit([pair] {
        pair->first.release();
        pair->second.release();
    });
}

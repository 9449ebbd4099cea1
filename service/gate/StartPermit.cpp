/*
 * Hands a slot's release callback from permit to permit, emptying the source each time, so that
 * the slot is given back once.
 */
#include "service/gate/StartPermit.h"

StartPermit& StartPermit::operator=(StartPermit&& other) noexcept
{
    if (this != &other) {
        // The slot held so far goes back first, or overwriting its callback would lose it.
        release();
        m_release = std::exchange(other.m_release, {});
    }
    return *this;
}

void StartPermit::release()
{
    // Emptied before the call, so that a release reached again from inside the callback finds
    // nothing to run.
    if (const std::function<void()> release = std::exchange(m_release, {}))
        release();
}

StartPermit StartPermit::both(StartPermit first, StartPermit second)
{
    // std::function needs a copyable target; the two are moved in once.
    auto pair = std::make_shared<std::pair<StartPermit, StartPermit>>(std::move(first), std::move(second));
    return StartPermit([pair] {
        pair->first.release();
        pair->second.release();
    });
}

StartPermit StartPermit::counted(const std::shared_ptr<int>& running)
{
    ++*running;
    // Held weakly, so that a permit outliving the counter skips the decrement.
    return StartPermit([running = std::weak_ptr<int>(running)] {
        if (const std::shared_ptr<int> count = running.lock())
            --*count;
    });
}

#pragma once

#include <functional>
#include <memory>
#include <utility>

// The right to run one lookup against a registry host. Held while the lookup
// runs; giving it up, or dropping it, frees the slot for the next one.
class StartPermit
{
public:
    StartPermit() = default;
    explicit StartPermit(std::function<void()> release) : m_release(std::move(release)) {}
    StartPermit(StartPermit&& other) noexcept : m_release(std::exchange(other.m_release, {})) {}
    StartPermit& operator=(StartPermit&& other) noexcept;
    ~StartPermit() { release(); }

    // The slot is given back once, however often this is called.
    void release();
    // One permit that gives back both.
    static StartPermit both(StartPermit first, StartPermit second);
    // Counts itself in running while it is held; running may go first.
    static StartPermit counted(const std::shared_ptr<int>& running);

private:
    std::function<void()> m_release;
};

/*
 * Real time comes from a steady clock, so changing the system's date does not move it; virtual
 * time is an atomic counter moved only by advance.
 */
#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace zentrove {

std::uint32_t SystemClock::now() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count());
}

void SystemClock::sleepMs(std::uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void VirtualClock::sleepMs(std::uint32_t ms) {
    slept_ += ms;
    advance(ms);
}

void VirtualClock::advance(std::uint32_t ms) {
    const std::uint32_t t = now_.fetch_add(ms) + ms;
    std::function<void(std::uint32_t)> hook;
    {
        // The hook is copied under the lock but called after it is released, so it may call
        // setAdvanceHook without deadlock.
        std::lock_guard lock(hookMutex_);
        hook = hook_;
    }
    if (hook) hook(t);
}

void VirtualClock::setAdvanceHook(std::function<void(std::uint32_t)> hook) {
    std::lock_guard lock(hookMutex_);
    hook_ = std::move(hook);
}

}  // namespace zentrove

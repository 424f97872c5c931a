#pragma once
// The millisecond clock of every stamp, fade and pause, and the sleep of the fixed protocol
// pauses. Both are injectable: tests run on VirtualClock, where sleeping advances time at once.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace zentrove {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds, wrapping at 2^32; elapsed times are unsigned differences.
    virtual std::uint32_t now() = 0;
    virtual void sleepMs(std::uint32_t ms) = 0;
    // A pause of a thread other than the window thread: real time, which does not move a
    // virtual clock.
    virtual void pauseOffClock(std::uint32_t ms) = 0;
    // Whether a thread that sleeps between its wakes (the input reader's rests) sleeps: in real
    // time always; on a virtual clock only where a test asks, for the streams that keep its time.
    virtual bool restsTakeTime() const { return true; }
};

class SystemClock final : public Clock {
public:
    std::uint32_t now() override;
    void sleepMs(std::uint32_t ms) override;
    void pauseOffClock(std::uint32_t ms) override { sleepMs(ms); }
};

class VirtualClock final : public Clock {
public:
    explicit VirtualClock(std::uint32_t start = 100000) : now_(start) {}
    std::uint32_t now() override { return now_.load(); }
    // Advances virtual time by ms and returns at once, after the sleep hook has run.
    void sleepMs(std::uint32_t ms) override;
    void pauseOffClock(std::uint32_t) override {}
    // Off by default: the reader then takes each report as it becomes due.
    bool restsTakeTime() const override { return restsTakeTime_.load(); }
    void setRestsTakeTime(bool take) { restsTakeTime_ = take; }
    void advance(std::uint32_t ms);
    std::uint32_t totalSlept() const { return slept_.load(); }
    // Called after every change of time, e.g. to let a simulated device catch up with it.
    void setAdvanceHook(std::function<void(std::uint32_t now)> hook);

private:
    std::atomic<std::uint32_t> now_;
    std::atomic<std::uint32_t> slept_{0};
    std::atomic<bool> restsTakeTime_{false};
    std::mutex hookMutex_;
    std::function<void(std::uint32_t)> hook_;
};

}  // namespace zentrove

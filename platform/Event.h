#pragma once
// An auto-reset event (CreateEvent with bManualReset = FALSE): set() wakes one wait and the
// event resets itself when that wait returns.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace zentrove {

class Event {
public:
    void set() {
        {
            std::lock_guard lock(mutex_);
            signalled_ = true;
        }
        cv_.notify_one();
    }
    // Real-time wait: true when the event was set within timeoutMs.
    bool wait(std::uint32_t timeoutMs) {
        std::unique_lock lock(mutex_);
        if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return signalled_; }))
            return false;
        signalled_ = false;
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool signalled_ = false;
};

}  // namespace zentrove

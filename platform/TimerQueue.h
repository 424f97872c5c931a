#pragma once
// Window timers with SetTimer/KillTimer semantics: a timer fires every `period` ms until it is
// killed; setting an id that is armed replaces it. A late timer fires once, not once per missed
// period (as WM_TIMER coalesces), and is re-armed from the time it fired.
#include <cstdint>
#include <optional>
#include <vector>

namespace zentrove {

class TimerQueue {
public:
    void set(int id, std::uint32_t periodMs, std::uint32_t now);
    void kill(int id);
    bool armed(int id) const;
    // Milliseconds from `now` to the earliest deadline (0 when one is due), or nothing.
    std::optional<std::uint32_t> timeToNext(std::uint32_t now) const;
    // The earliest timer due at `now` (ties: the one set first), re-armed; or nothing.
    std::optional<int> popDue(std::uint32_t now);

private:
    struct Entry {
        int id;
        std::uint32_t period;
        std::uint32_t deadline;
        std::uint64_t order;
    };
    std::vector<Entry> entries_;
    std::uint64_t nextOrder_ = 0;
};

}  // namespace zentrove

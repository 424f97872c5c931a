/*
 * Keeps periodic timers as a plain list of deadlines on a wrapping millisecond clock. The caller
 * passes in the time, sleeps for timeToNext, then takes due timers from popDue one by one.
 */
#include "platform/TimerQueue.h"

#include <algorithm>

namespace zentrove {
namespace {

// Signed distance on the wrapping millisecond clock.
std::int32_t diff(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b); }

}  // namespace

void TimerQueue::set(int id, std::uint32_t periodMs, std::uint32_t now) {
    kill(id);
    // The sum may wrap: set at 0xFFFFFFF0 with period 21, the deadline is 5, and diff still gives
    // 21. Periods must stay below 2^31 ms.
    entries_.push_back({id, periodMs, now + periodMs, nextOrder_++});
}

void TimerQueue::kill(int id) {
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

bool TimerQueue::armed(int id) const {
    return std::any_of(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
}

std::optional<std::uint32_t> TimerQueue::timeToNext(std::uint32_t now) const {
    std::optional<std::uint32_t> best;
    for (const Entry& e : entries_) {
        const std::int32_t d = diff(e.deadline, now);
        const std::uint32_t wait = d > 0 ? static_cast<std::uint32_t>(d) : 0;
        if (!best || wait < *best) best = wait;
    }
    return best;
}

std::optional<int> TimerQueue::popDue(std::uint32_t now) {
    Entry* due = nullptr;
    for (Entry& e : entries_) {
        if (diff(e.deadline, now) > 0) continue;
        if (due == nullptr || diff(e.deadline, due->deadline) < 0 ||
            (e.deadline == due->deadline && e.order < due->order)) {
            due = &e;
        }
    }
    if (due == nullptr) return std::nullopt;
    // Counted from now: a 100 ms timer due at 1000 but taken at 1250 is next due at 1350.
    due->deadline = now + due->period;
    return due->id;
}

}  // namespace zentrove

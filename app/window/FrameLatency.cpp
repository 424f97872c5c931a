/*
 * Measures how long input reports take to reach the screen and logs it to the file named in the
 * environment. Arrival times collect in a list under a lock; the frame side takes the whole list
 * before drawing and hands it back after presenting, when the delays are worked out.
 */
#include "app/window/FrameLatency.h"

#include <cstdlib>

namespace zentrove {

std::unique_ptr<FrameLatency> FrameLatency::fromEnvironment(Clock::time_point programStart) {
    const char* path = std::getenv("ZENTROVE_LATENCY_LOG");
    if (path == nullptr || *path == '\0') return nullptr;
    std::FILE* f = std::fopen(path, "w");
    if (f == nullptr) return nullptr;
    return std::unique_ptr<FrameLatency>(new FrameLatency(f, programStart));
}

FrameLatency::~FrameLatency() { std::fclose(file_); }

void FrameLatency::reportsArrived(const std::vector<Clock::time_point>& arrivals) {
    std::lock_guard lock(mutex_);
    // Bounded: with no frames (minimised) nothing is measured rather than everything kept.
    for (const Clock::time_point t : arrivals)
        if (pending_.size() < 4096) pending_.push_back(t);
}

std::vector<FrameLatency::Clock::time_point> FrameLatency::takeDecoded() {
    std::vector<Clock::time_point> taken;
    std::lock_guard lock(mutex_);
    // The swap empties pending_, so no report is counted in two frames.
    taken.swap(pending_);
    return taken;
}

void FrameLatency::framePresented(const std::vector<Clock::time_point>& decoded) {
    // One reading serves all lines: a report that arrived 2 ms earlier logs 2000.
    const Clock::time_point now = Clock::now();
    using std::chrono::duration_cast;
    using std::chrono::microseconds;
    using std::chrono::milliseconds;
    if (!firstFrameDone_) {
        firstFrameDone_ = true;
        std::fprintf(file_, "first-frame-ms %lld\n", static_cast<long long>(duration_cast<milliseconds>(now - start_).count()));
    }
    for (const Clock::time_point t : decoded)
        std::fprintf(file_, "report-to-screen-us %lld %lld\n", static_cast<long long>(duration_cast<microseconds>(now - t).count()),
                     static_cast<long long>(duration_cast<milliseconds>(t - start_).count()));
}

}  // namespace zentrove

#pragma once
// A developer's measurement, behind the switch ZENTROVE_LATENCY_LOG=FILE: for every input report,
// the time from its arrival to the present of the first frame after it, and the time from the
// program's start to its first frame. One line each:
//   report-to-screen-us N ARRIVED-MS-AFTER-START
//   first-frame-ms N
// A report's arrival is what its stream tells (InputStream::arrival): the demo set's the time
// the report was due, as a set's endpoint would send it; hidraw's, for a report that was queued
// while the reader rested, the start of that rest, the earliest it can have come (the figure is
// then an upper bound), and for one that woke the waiting reader, the wake.
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace zentrove {

class FrameLatency {
public:
    using Clock = std::chrono::steady_clock;

    // Null unless the switch is set (or the file cannot be written).
    static std::unique_ptr<FrameLatency> fromEnvironment(Clock::time_point programStart);
    ~FrameLatency();

    // On the reader thread, after the reports of one wake were decoded; the frame takes, before
    // it reads the live values, what arrived since the last (a report decoded in between counts
    // one frame later).
    void reportsArrived(const std::vector<Clock::time_point>& arrivals);
    std::vector<Clock::time_point> takeDecoded();
    // After the frame with those reports was presented.
    void framePresented(const std::vector<Clock::time_point>& decoded);

private:
    FrameLatency(std::FILE* file, Clock::time_point start) : file_(file), start_(start) {}
    std::FILE* file_;
    Clock::time_point start_;
    bool firstFrameDone_ = false;
    std::mutex mutex_;  // guards pending_, which the reader thread fills
    std::vector<Clock::time_point> pending_;
};

}  // namespace zentrove

#pragma once
// The reader thread's work: ten reads kept in flight and consumed strictly in issue order, the
// first five completions thrown away, every later report handed to `decode`; a read
// that fails or delivers nothing is not issued again, so once the ring comes round to it the
// reader only waits for its stop. A stop request wins over pending reports.
//
// Paced by the frames: a wake takes every report queued since the last one, in order, then
// the reader rests a frame's time while the stream queues the next; a set that reports at
// 1000 Hz costs the wakes of one at 125 Hz. While the reports change nothing, the rests grow
// to kStillPaceMs, which stays below what hidraw queues at 1000 Hz (64 reports).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/DebugSink.h"
#include "platform/Event.h"
#include "platform/HidDevice.h"

namespace zentrove {

class InputReader {
public:
    static constexpr int kRingSize = 10;
    static constexpr int kDiscards = 5;
    // The rest between wakes while reports change: a little under one 60 Hz frame, so that a
    // report waits less than a frame to be drawn.
    static constexpr std::uint32_t kFramePaceMs = 15;
    // The rest once this many wakes in a row changed nothing (some 0.25 s), until one does.
    static constexpr std::uint32_t kStillPaceMs = 48;
    static constexpr int kStillAfterWakes = 16;

    struct Setup {
        std::shared_ptr<HidDevice> device;   // kept open for as long as the reader runs
        std::unique_ptr<InputStream> stream; // may be null: the reader then only waits for its stop
        std::size_t reportLength = 0;
        // On the reader thread, for every report in order; takes whatever lock guards what it
        // writes. Returns whether the report changed what it decodes into.
        std::function<bool(const std::uint8_t* report, std::size_t length)> decode;
        // After the reports of one wake were decoded (none: not called): whether any changed,
        // and when each arrived (InputStream::arrival).
        std::function<void(bool changed, const std::vector<InputStream::Time>& arrivals)> decoded;
        DebugSink* debug = nullptr;
        std::function<void(std::uint32_t)> pause;  // the fixed pauses of the thread
        bool rests = true;  // false: no rest between wakes, each report taken as it comes
        std::shared_ptr<Event> stop;               // the stop request; made when not given
        std::shared_ptr<Event> stopped;            // set once the reader has finished
    };

    explicit InputReader(Setup setup);
    // The thread body: returns after a stop request, having set `stopped`.
    void run();
    // Thread-safe: sets the stop event, on which a reader without a stream waits, and passes
    // the request on to the stream, whose wait it ends.
    void requestStop();

private:
    Setup s_;
};

}  // namespace zentrove

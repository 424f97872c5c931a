#pragma once
// The reader thread's work: ten reads kept in flight and consumed strictly in issue order, the
// first five completions thrown away, every later report handed to `decode`; a read
// that fails or delivers nothing is not issued again, so once the ring comes round to it the
// reader only waits for its stop. A stop request wins over pending reports.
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

    struct Setup {
        std::shared_ptr<HidDevice> device;   // kept open for as long as the reader runs
        std::unique_ptr<InputStream> stream; // may be null: the reader then only waits for its stop
        std::size_t reportLength = 0;
        // On the reader thread; takes whatever lock guards what it writes.
        std::function<void(const std::uint8_t* report, std::size_t length)> decode;
        DebugSink* debug = nullptr;
        std::function<void(std::uint32_t)> pause;  // the fixed pauses of the thread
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

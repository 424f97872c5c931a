#include "pedalset/InputReader.h"

namespace zentrove {

InputReader::InputReader(Setup setup) : s_(std::move(setup)) {
    if (!s_.stop) s_.stop = std::make_shared<Event>();
}

void InputReader::requestStop() {
    s_.stop->set();
    if (s_.stream) s_.stream->requestStop();
}

void InputReader::run() {
    std::vector<std::vector<std::uint8_t>> buffers(kRingSize, std::vector<std::uint8_t>(s_.reportLength, 0));
    std::array<bool, kRingSize> issued{};
    int discards = kDiscards;
    // What one wake decoded, handed on at its end; reserved once, past what hidraw queues.
    std::vector<InputStream::Time> arrivals;
    arrivals.reserve(128);
    bool changed = false;
    int stillWakes = 0;
    auto endWake = [&] {
        if (!arrivals.empty() && s_.decoded) s_.decoded(changed, arrivals);
        stillWakes = changed ? 0 : stillWakes + 1;
        arrivals.clear();
        changed = false;
    };
    s_.pause(50);
    issued.fill(s_.stream != nullptr);

    int d = 0;
    bool waitForReport = true;  // the first read of a wake waits; the others take what is queued
    while (true) {
        std::size_t transferred = 0;
        InputStream::Result r = InputStream::Result::Stopped;
        if (s_.stream == nullptr) {
            // Nothing to read: wait for the stop like an idle ring.
            while (!s_.stop->wait(1000)) {
            }
        } else if (!issued[d]) {
            endWake();  // what came before the ring ran dry is shown
            r = s_.stream->waitForStop();
        } else {
            r = waitForReport ? s_.stream->read(buffers[d].data(), buffers[d].size(), transferred)
                              : s_.stream->readQueued(buffers[d].data(), buffers[d].size(), transferred);
        }
        if (r == InputStream::Result::Stopped) break;
        if (r == InputStream::Result::Empty) {
            endWake();
            if (s_.rests && s_.stream->rest(stillWakes >= kStillAfterWakes ? kStillPaceMs : kFramePaceMs) ==
                                InputStream::Result::Stopped)
                break;
            waitForReport = true;
            continue;
        }
        waitForReport = false;
        const int next = (d + 1) % kRingSize;
        if (discards > 0) {
            --discards;  // the first completions are not looked at, whatever their outcome
        } else if (r == InputStream::Result::Report && transferred != 0) {
            if (s_.decode(buffers[d].data(), transferred)) changed = true;
            arrivals.push_back(s_.stream->arrival());
        } else {
            issued[d] = false;
        }
        d = next;
    }

    if (s_.debug != nullptr) s_.debug->output("Exit Signal\n");
    s_.pause(20);
    buffers.clear();
    // The stream stays with the reader object: requestStop may still reach it from another thread.
    if (s_.stopped) s_.stopped->set();
}

}  // namespace zentrove

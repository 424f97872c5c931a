#pragma once
// The two operations that carry every feature exchange with the pedal set, each followed by
// its fixed pause. A failed transfer does not stop a sequence: a failed read leaves the zeroed
// response with byte 0 = 0xF2, which the callers use like any other. The first failure is kept
// (and every one logged, with its reason) for the caller to tell.
#include <cstdint>
#include <initializer_list>
#include <span>

#include "platform/Clock.h"
#include "platform/DebugSink.h"
#include "platform/HidDevice.h"
#include "pedalset/FeatureReport.h"

namespace zentrove {

// One transfer with the set as a line of the traffic log ("feature set: F2 ...", "output
// write: ..."): its first 32 bytes in hex, and the reason where it failed. Nothing without a log.
void logTransfer(DebugSink* traffic, const char* what, const std::uint8_t* bytes, std::size_t n, const HidResult& result);

class FeatureChannel {
public:
    // `device` may be null (no transfer happens, reads yield the zeroed response). The device's
    // feature length is passed with every transfer; buffers are at least that long.
    // `traffic`, when given, receives every transfer as hex: the raw device traffic log.
    // `vendorId` goes into bytes 1 and 2 of every request.
    FeatureChannel(HidDevice* device, std::uint16_t featureLength, Clock& clock, DebugSink* traffic = nullptr,
                   std::uint16_t vendorId = VENDOR_ID)
        : device_(device), length_(featureLength), clock_(clock), traffic_(traffic), vendorId_(vendorId) {}

    void sendFeatureCommand(std::uint8_t command, std::span<const std::uint8_t> payload,
                            std::uint32_t pauseMs = 0);
    void sendFeatureCommand(std::uint8_t command, std::initializer_list<std::uint8_t> payload,
                            std::uint32_t pauseMs = 0) {
        sendFeatureCommand(command, std::span<const std::uint8_t>(payload.begin(), payload.size()), pauseMs);
    }
    feature::Report readFeatureResponse();

    // Whether transfers can happen with this device's feature length.
    bool usable() const { return device_ != nullptr && length_ > 0; }
    // The first transfer of this channel that failed; ok when none did.
    const HidResult& failure() const { return failure_; }

private:
    void note(const HidResult& result) {
        if (!result && failure_) failure_ = result;
    }

    HidDevice* device_;
    std::uint16_t length_;
    Clock& clock_;
    DebugSink* traffic_;
    std::uint16_t vendorId_;
    HidResult failure_ = HidResult::ok();
};

}  // namespace zentrove

#include "pedalset/FeatureChannel.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace zentrove {

void logTransfer(DebugSink* traffic, const char* what, const std::uint8_t* bytes, std::size_t n, const HidResult& result) {
    if (traffic == nullptr) return;
    std::string line = std::string(what) + (result ? ":" : " failed (" + result.reason() + "):");
    char hex[4];
    // The header and the first bytes of data say what an exchange was; the rest is noise.
    for (std::size_t i = 0; i < std::min<std::size_t>(n, 32); ++i) {
        std::snprintf(hex, sizeof hex, " %02X", bytes[i]);
        line += hex;
    }
    traffic->output(line + "\n");
}

void FeatureChannel::sendFeatureCommand(std::uint8_t command, std::span<const std::uint8_t> payload,
                                        std::uint32_t pauseMs) {
    // Sized to the device's report when that is longer than ours, so the transfer never reads
    // past the buffer; the extra bytes stay 0.
    std::vector<std::uint8_t> request(std::max<std::size_t>(feature::kReportSize, length_), 0);
    request[feature::kId] = feature::kReportId;
    request[feature::kVendorLow] = static_cast<std::uint8_t>(vendorId_ & 0xFF);
    request[feature::kVendorHigh] = static_cast<std::uint8_t>(vendorId_ >> 8);
    request[feature::kCommand] = command;
    std::copy_n(payload.begin(), std::min(payload.size(), feature::kReportSize - feature::kPayload),
                request.begin() + feature::kPayload);
    if (usable()) {
        const HidResult result = device_->setFeature(request.data(), length_);
        logTransfer(traffic_, "feature set", request.data(), length_, result);
        note(result);
    }
    if (pauseMs == 0) pauseMs = command == feature::kCmdWriteBlock ? feature::kWritePauseMs : feature::kPauseMs;
    clock_.sleepMs(pauseMs);
}

feature::Report FeatureChannel::readFeatureResponse() {
    std::vector<std::uint8_t> buffer(std::max<std::size_t>(feature::kReportSize, length_), 0);
    buffer[feature::kId] = feature::kReportId;
    feature::Report response{};
    response[feature::kId] = feature::kReportId;
    // A failed transfer may have written part of the buffer: the caller then gets zeros behind
    // the id, as a failed read leaves them.
    if (usable()) {
        const HidResult result = device_->getFeature(buffer.data(), length_);
        logTransfer(traffic_, "feature get", buffer.data(), length_, result);
        note(result);
        if (result) std::copy_n(buffer.begin(), feature::kReportSize, response.begin());
    }
    clock_.sleepMs(feature::kPauseMs);
    return response;
}

}  // namespace zentrove

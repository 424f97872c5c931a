#pragma once
// What every feature response tells besides its data: the firmware version and the serial
// number, and the calibration chunk that some responses carry.
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

#include "protocol/CalibrationBlock.h"
#include "protocol/FeatureReport.h"

namespace zentrove {

struct SerialDecoderState {
    std::uint8_t format = 0;   // format byte of the last field looked at
    std::int32_t value = -1;   // its check digit when it decoded, else -1
};

// Weighted sum (3, 1, 3, ... from the units digit) of the 11 digits n (5) followed by p (6),
// modulo 10.
int serialCheckDigit(std::uint32_t n, std::uint32_t p);

// The 16 digits of a format-2 serial field (9 bytes), or nothing when the field has another
// format, is unwritten (both numbers 0 or both all ones) or fails its check digit.
std::optional<std::array<char, 16>> decodeSerialNumber(std::span<const std::uint8_t, 9> field,
                                                       SerialDecoderState* state = nullptr);

struct DeviceTexts {
    char (&firmwareText)[80];
    char (&serialText)[80];
};

// Rewrites the firmware text, the serial text (only when the field decodes: an undecodable
// field keeps the text shown before), and copies the response's calibration chunk, chosen by
// its address echo, into `block` while holding `mutex`.
void parseFeatureResponse(const feature::Report& response, DeviceTexts texts, CalibrationBlock& block,
                          std::mutex& mutex, SerialDecoderState* state = nullptr);

}  // namespace zentrove

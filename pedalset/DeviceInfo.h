#pragma once
// What every feature response tells besides its data: the firmware version and the serial
// number, and the calibration chunk that some responses carry.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "pedalset/CalibrationBlock.h"
#include "pedalset/FeatureReport.h"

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

// What one feature response tells: the firmware text, the serial text when the field decodes,
// and the calibration chunk it carries, chosen by its address echo (none for other addresses).
struct ResponseInfo {
    std::string firmwareText;
    std::optional<std::string> serialText;  // an undecodable field leaves the text shown before
    SerialDecoderState serial;
    std::size_t chunkOffset = 0;  // block bytes [chunkOffset, chunkOffset + chunkSize)
    std::size_t chunkSize = 0;
    std::array<std::uint8_t, CalibrationBlock::kFirstChunk> chunk{};

    // The screen's two texts: the firmware text always, the serial text only when it decoded.
    void writeTexts(char (&firmwareOut)[80], char (&serialOut)[80]) const;
    void copyChunkInto(CalibrationBlock& block) const;
};

ResponseInfo parseFeatureResponse(const feature::Report& response);

}  // namespace zentrove

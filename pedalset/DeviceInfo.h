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
#include "platform/Messages.h"

namespace zentrove {

// Weighted sum (3, 1, 3, ... from the units digit) of the 11 digits n (5) followed by p (6),
// modulo 10.
int serialCheckDigit(std::uint32_t n, std::uint32_t p);

// The 16 digits of a format-2 serial field (9 bytes), or nothing when the field has another
// format, is unwritten (both numbers 0 or both all ones) or fails its check digit.
std::optional<std::array<char, 16>> decodeSerialNumber(std::span<const std::uint8_t, 9> field);

// What one feature response tells: the firmware version, the serial number when the field
// decodes, and the calibration chunk it carries, chosen by its address echo (none for other
// addresses).
struct ResponseInfo {
    std::uint8_t firmwareMajor = 0, firmwareMinor = 0;
    std::optional<std::array<char, 16>> serial;
    std::size_t chunkOffset = 0;  // block bytes [chunkOffset, chunkOffset + chunkSize)
    std::size_t chunkSize = 0;
    std::array<std::uint8_t, CalibrationBlock::kFirstChunk> chunk{};

    void copyChunkInto(CalibrationBlock& block) const;
};

ResponseInfo parseFeatureResponse(const feature::Report& response);

// What the responses of a set told of it: the firmware of the latest, the latest serial number
// that decoded (an undecodable field leaves the one known before).
struct SetFacts {
    std::uint8_t firmwareMajor = 0, firmwareMinor = 0;
    std::optional<std::array<char, 16>> serial;

    void take(const ResponseInfo& info);
    // "1.05"; "19-38-12345-678901-8", empty when none decoded.
    std::string firmware() const;
    std::string serialNumber() const;
    // As the screen shows them: "Firmware: v1.05", "S/N: 19-38-12345-678901-8" (empty when none).
    // TRANSLATORS: %1 is the firmware's version ("1.05"); the "v" goes with it.
    std::string firmwareText() const { return tr("Firmware: v%1", firmware()); }
    // TRANSLATORS: %1 is the pedal set's serial number ("19-38-12345-678901-8").
    std::string serialText() const { return serial ? tr("S/N: %1", serialNumber()) : std::string(); }
    bool operator==(const SetFacts&) const = default;
};

}  // namespace zentrove

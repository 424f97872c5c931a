#pragma once
// The pedal set's 49-byte calibration record. The factory copy lives at device address 0x0C,
// the user copy at 0x40. Multi-byte fields are little-endian; bytes the program does not
// interpret are written back as read.
#include <array>
#include <cstddef>
#include <cstdint>

#include "pedalset/DeadZones.h"

namespace zentrove {

struct CalibrationBlock {
    static constexpr std::size_t kSize = 49;

    // Field offsets.
    static constexpr std::size_t kAxisFlags = 2;        // uint8; bit 3 inverts the brake
    static constexpr std::size_t kGasScale = 4;         // float32: 65535 / raw working span
    static constexpr std::size_t kBrakeScale = 8;       // float32
    static constexpr std::size_t kClutchScale = 12;     // float32
    static constexpr std::size_t kGasMinimum = 16;      // uint16, raw
    static constexpr std::size_t kBrakeMinimum = 18;    // uint16, raw
    static constexpr std::size_t kClutchMinimum = 20;   // uint16, raw
    static constexpr std::size_t kBrakeForce = 22;      // uint8, 0..100
    static constexpr std::size_t kGasBeginning = 31;    // uint16, raw units
    static constexpr std::size_t kGasEnd = 33;          // uint16, raw units
    static constexpr std::size_t kClutchBeginning = 35; // uint16, raw units
    static constexpr std::size_t kClutchEnd = 37;       // uint16, raw units
    static constexpr std::size_t kBrakeBeginning = 39;  // uint16, per mille of the factory span

    static constexpr std::uint8_t kInvertBrakeFlag = 0x08;

    // A block is read in two chunks: 39 bytes at its address, then 10 at address + 39.
    static constexpr std::size_t kFirstChunk = 39;
    static constexpr std::size_t kSecondChunk = kSize - kFirstChunk;

    std::array<std::uint8_t, kSize> bytes{};

    std::uint8_t axisFlags() const { return bytes[kAxisFlags]; }
    float f32(std::size_t offset) const;
    std::uint16_t u16(std::size_t offset) const;
    std::uint8_t u8(std::size_t offset) const { return bytes[offset]; }
    void setF32(std::size_t offset, float v);
    void setU16(std::size_t offset, std::uint16_t v);
    void setU8(std::size_t offset, std::uint8_t v) { bytes[offset] = v; }

    bool operator==(const CalibrationBlock&) const = default;
};

// The fields of a pedal with a dead zone at each end of its travel (the clutch and the gas).
struct TwoEndedAxis {
    Pedal axis;
    DeadZone beginningZone, endZone;
    std::size_t scale, minimum, beginning, end;
};
constexpr TwoEndedAxis kTwoEndedAxes[2] = {
    {kClutch, DeadZone::ClutchBeginning, DeadZone::ClutchEnd, CalibrationBlock::kClutchScale,
     CalibrationBlock::kClutchMinimum, CalibrationBlock::kClutchBeginning, CalibrationBlock::kClutchEnd},
    {kGas, DeadZone::GasBeginning, DeadZone::GasEnd, CalibrationBlock::kGasScale, CalibrationBlock::kGasMinimum,
     CalibrationBlock::kGasBeginning, CalibrationBlock::kGasEnd},
};

static_assert(CalibrationBlock::kBrakeBeginning + 2 + 8 == CalibrationBlock::kSize);
static_assert(CalibrationBlock::kFirstChunk + CalibrationBlock::kSecondChunk == CalibrationBlock::kSize);

}  // namespace zentrove

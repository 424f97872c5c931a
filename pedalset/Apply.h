#pragma once
// What an apply writes: the user CalibrationBlock rebuilt from the edited values, and the
// settings echo output report.
#include <array>
#include <cstdint>
#include <vector>

#include "pedalset/CalibrationBlock.h"
#include "pedalset/DeadZones.h"
#include "pedalset/FeatureReport.h"

namespace zentrove {

// Rebuilds the edited fields of `block` (brake force, dead zones, minimums, scales) from the
// editor's values; every other byte keeps its value. It inverts deriveSettings: a block read
// and rebuilt with the values the read gave comes back byte for byte, and an edit changes
// only the fields that carry it (and the scale of its axis). `block` must hold the block the
// limits were read from. Odd device data gives defined values: float results saturate, NaN 0.
void rebuildCalibrationBlock(CalibrationBlock& block, const PedalSettings& settings,
                             const std::array<std::int32_t, 3>& axisMin,
                             const std::array<std::int32_t, 3>& axisMax, float factoryBrakeScale);

// The settings echo of `length` bytes (at least 31): the six dead zones (x 16, high byte first)
// and, so that a device echoing faithfully confirms it, byte 4 and the seven other words taken
// from the latest input report at the positions where the device echoes them; byte j from 31 on
// takes input byte j + 11 while j + 11 is below both `length` and 256.
std::vector<std::uint8_t> buildSettingsEcho(std::size_t length, const DeadZones& deadZones,
                                            const std::array<std::uint8_t, 256>& lastInputReport,
                                            std::uint16_t vendorId = VENDOR_ID);

}  // namespace zentrove

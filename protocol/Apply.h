#pragma once
// What an apply writes: the user CalibrationBlock rebuilt from the edited values, and the
// settings echo output report.
#include <array>
#include <cstdint>
#include <vector>

#include "protocol/CalibrationBlock.h"

namespace zentrove {

// Rebuilds the edited fields of `block` (brake force, dead zones, minimums, scales) from the
// editor's values, in the device's float32 arithmetic; every other byte keeps its value.
// Limits from odd device data give defined values: float results saturate, NaN gives 0.
void rebuildCalibrationBlock(CalibrationBlock& block, const std::array<std::int32_t, 6>& deadZone,
                             std::int32_t brakeForce, const std::array<std::int32_t, 3>& axisMin,
                             const std::array<std::int32_t, 3>& axisMax);

// The settings echo of `length` bytes (at least 31): the six dead zones (x 16, high byte first)
// and, so that a device echoing faithfully confirms it, byte 4 and the seven other words taken
// from the latest input report at the positions where the device echoes them; bytes from 31 on
// copied from input byte j + 11 while that lies within the report.
std::vector<std::uint8_t> buildSettingsEcho(std::size_t length, const std::array<std::int32_t, 6>& deadZone,
                                            const std::array<std::uint8_t, 256>& lastInputReport,
                                            std::size_t inputReportLength);

}  // namespace zentrove

#pragma once
// Reading the calibration the pedal set runs on, and deriving from it the raw axis limits and
// the dead zones the editor shows (0..65535 of each axis's travel).
#include <array>
#include <cstdint>

#include "pedalset/CalibrationBlock.h"
#include "pedalset/DeadZones.h"
#include "pedalset/FeatureChannel.h"

namespace zentrove {

struct DerivedSettings {
    std::array<std::int32_t, 3> axisMin{};   // clutch, brake, gas
    std::array<std::int32_t, 3> axisMax{};
    DeadZones deadZones{};
};

// Float32 steps and int32 results, truncating. Degenerate device data gives defined values:
// a scale of 0 gives an axis maximum of 0; a span of 0 gives dead zones of 0; a factory brake
// scale of 0 or NaN leaves the brake minimum without its beginning offset; non-finite or
// out-of-range float results saturate to the int32 range (NaN to 0).
DerivedSettings deriveSettings(const CalibrationBlock& block, float factoryBrakeScale);

// The two steps of the derivation that the apply must invert exactly, shared so that both
// sides compute them bit for bit alike.
// trunc(65535 / scale + minimum + end) in float32; 0 for a scale of 0.
std::int32_t axisMaximum(float scale, std::int32_t minimum, std::int32_t end);
// The brake's beginning in raw units: trunc(65535 / factoryBrakeScale * perMille / 1000) in
// float32; 0 when the factory scale is 0 or not finite.
std::int32_t brakeBeginningRaw(float factoryBrakeScale, std::int32_t perMille);

// The exchange: 0x03/0x01, select 0x0C and read; on the user calibration (ID 1) select 0x40 and
// read instead; then select the base + 39 and read. The two responses carry the block's chunks.
struct CalibrationRead {
    bool onFactoryCalibration = true;
    feature::Report blockStart{};
    feature::Report blockEnd{};
};
CalibrationRead readCalibration(FeatureChannel& channel);

}  // namespace zentrove

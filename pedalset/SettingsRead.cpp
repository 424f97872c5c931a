/*
 * Fetches the two chunks of the calibration in use over the feature channel and, separately,
 * derives raw axis limits and dead zones from an assembled block. The derivation does no
 * transfers; its limits come first, because each clutch or gas dead zone is a share of the span
 * between them.
 */
#include "pedalset/SettingsRead.h"

#include "pedalset/Truncate.h"

#include <cmath>

namespace zentrove {
namespace {

// Low 16 bits of (value * 65535) / divisor. The product wraps at 32 bits, as the set's firmware
// computes it, so that values read here match what the set reports; a divisor of 0 yields 0.
std::int32_t scaledLow16(std::int32_t value, std::int32_t divisor) {
    if (divisor == 0) return 0;
    // Values above 32768 wrap negative here. Dividing in 64 bits keeps the lowest int32 over -1
    // defined. Example: 100 of 1000 gives 6553500 / 1000 = 6553.
    const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) * 65535u);
    const std::int64_t q = static_cast<std::int64_t>(product) / divisor;
    return static_cast<std::int32_t>(static_cast<std::uint16_t>(q));
}

}  // namespace

std::int32_t axisMaximum(float scale, std::int32_t minimum, std::int32_t end) {
    if (scale == 0.0f) return 0;
    float v = 65535.0f / scale;
    // Two separate additions, each rounded to float32; summing the integers first could round
    // differently. Scale 32, minimum 100 and end 50 give 2047.97 + 150, so 2197.
    v = v + static_cast<float>(minimum);
    v = v + static_cast<float>(end);
    return truncToInt(v);
}

std::int32_t brakeBeginningRaw(float factoryBrakeScale, std::int32_t perMille) {
    if (factoryBrakeScale == 0.0f || !std::isfinite(factoryBrakeScale)) return 0;
    float v = 65535.0f / factoryBrakeScale;
    v = v * static_cast<float>(perMille);
    v = v / 1000.0f;
    return truncToInt(v);
}

DerivedSettings deriveSettings(const CalibrationBlock& b, float factoryBrakeScale) {
    using B = CalibrationBlock;
    DerivedSettings d;

    for (const TwoEndedAxis& a : kTwoEndedAxes) {
        const auto i = static_cast<std::size_t>(a.axis);
        const std::int32_t minimum = b.u16(a.minimum), beginning = b.u16(a.beginning), end = b.u16(a.end);
        d.axisMin[i] = minimum - beginning;
        d.axisMax[i] = axisMaximum(b.f32(a.scale), minimum, end);
        // Widened first: a saturated maximum less a negative minimum would overflow 32 bits.
        const std::int32_t span = saturate(static_cast<std::int64_t>(d.axisMax[i]) - d.axisMin[i]);
        d.deadZones[a.endZone] = scaledLow16(end, span);
        d.deadZones[a.beginningZone] = scaledLow16(beginning, span);
    }

    const std::int32_t brakeMin = b.u16(B::kBrakeMinimum), brakeBeg = b.u16(B::kBrakeBeginning);
    // The brake's beginning is stored per mille, so it becomes raw units before the subtraction,
    // and its dead zone below divides by 1000 instead of the span.
    d.axisMin[1] = saturate(static_cast<std::int64_t>(brakeMin) - brakeBeginningRaw(factoryBrakeScale, brakeBeg));
    d.axisMax[1] = axisMaximum(b.f32(B::kBrakeScale), brakeMin, 0);
    d.deadZones[DeadZone::BrakeBeginning] = scaledLow16(brakeBeg, 1000);
    return d;
}

CalibrationRead readCalibration(FeatureChannel& channel) {
    CalibrationRead read;
    channel.sendFeatureCommand(feature::kCmdSession, {feature::kSessionOpen});
    channel.sendFeatureCommand(feature::kCmdSelect, {feature::kAddrFactoryBlock});
    read.blockStart = channel.readFeatureResponse();
    std::uint8_t base = feature::kAddrFactoryBlock;
    // Any other ID leaves the factory block and the default flag in place.
    if (read.blockStart[feature::kCalibrationId] == feature::kUserCalibration) {
        read.onFactoryCalibration = false;
        base = feature::kAddrUserBlock;
        channel.sendFeatureCommand(feature::kCmdSelect, {base});
        read.blockStart = channel.readFeatureResponse();
    }
    // `base` follows the choice above, so both chunks come from one block.
    channel.sendFeatureCommand(feature::kCmdSelect, {static_cast<std::uint8_t>(base + CalibrationBlock::kFirstChunk)});
    read.blockEnd = channel.readFeatureResponse();
    return read;
}

}  // namespace zentrove

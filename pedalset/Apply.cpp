#include "pedalset/Apply.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pedalset/FeatureReport.h"
#include "pedalset/SettingsRead.h"
#include "pedalset/Truncate.h"

namespace zentrove {
namespace {

std::uint16_t low16(float v) { return static_cast<std::uint16_t>(truncToInt(v)); }
std::uint16_t low16(std::int64_t v) { return static_cast<std::uint16_t>(v); }

std::int32_t span(std::int32_t max, std::int32_t min) { return saturate(static_cast<std::int64_t>(max) - min); }

// A dead zone in raw units: the smallest raw value that the settings read turns back into
// `deadZone` (it derives raw * 65535 / span, truncating). The exact inverse for spans up to
// 65535, so values the user did not edit are written back as the set held them.
std::uint16_t rawDeadZone(std::int32_t deadZone, std::int32_t travel) {
    if (travel <= 0 || deadZone <= 0) return 0;
    return low16((static_cast<std::int64_t>(deadZone) * travel + 65534) / 65535);
}

// The scale of an axis whose travel ends at `axisMax` once its new minimum and end dead zone
// are in place. The block's own (usable) scale stays when it still gives that end, so an axis
// the user did not edit keeps its bytes; otherwise 65535 / d (65535 when d is 1 or less), moved by
// its last bits where float rounding would make the settings read end one unit short.
float scaleFor(float current, std::int64_t d, std::int32_t axisMax, std::int32_t minimum, std::int32_t end) {
    if (current > 0.0f && std::isfinite(current) && axisMaximum(current, minimum, end) == axisMax) return current;
    const auto fd = static_cast<float>(d);
    const float computed = fd > 1.0f ? 65535.0f / fd : 65535.0f;
    float s = computed;
    for (int i = 0; i < 8; ++i) {
        const std::int32_t reads = axisMaximum(s, minimum, end);
        if (reads == axisMax) return s;
        s = std::nextafter(s, reads < axisMax ? 0.0f : std::numeric_limits<float>::infinity());
    }
    return computed;
}

}  // namespace

void rebuildCalibrationBlock(CalibrationBlock& b, const PedalSettings& settings,
                             const std::array<std::int32_t, 3>& axisMin,
                             const std::array<std::int32_t, 3>& axisMax, float factoryBrakeScale) {
    using B = CalibrationBlock;
    const DeadZones& deadZones = settings.deadZones;
    b.setU8(B::kBrakeForce, static_cast<std::uint8_t>(settings.brakeForce));
    // Each minimum is where the travel begins plus the beginning dead zone.
    for (const TwoEndedAxis& a : kTwoEndedAxes) {
        const auto i = static_cast<std::size_t>(a.axis);
        const std::int32_t travel = span(axisMax[i], axisMin[i]);
        b.setU16(a.end, rawDeadZone(deadZones[a.endZone], travel));
        b.setU16(a.beginning, rawDeadZone(deadZones[a.beginningZone], travel));
        b.setU16(a.minimum, low16(static_cast<std::int64_t>(axisMin[i]) + b.u16(a.beginning)));
        const std::int64_t end = static_cast<std::int64_t>(axisMax[i]) - b.u16(a.end);
        b.setF32(a.scale, scaleFor(b.f32(a.scale), end - b.u16(a.minimum), axisMax[i], b.u16(a.minimum), b.u16(a.end)));
    }
    // The brake: its beginning in per mille (the added 0.00005 carries 3276, 50 per mille read
    // back, to 50, not 49), its minimum with the factory-span conversion the settings read takes off.
    const float g3 = static_cast<float>(deadZones[DeadZone::BrakeBeginning] / 65535.0 + 0.00005);
    b.setU16(B::kBrakeBeginning, low16(g3 * 1000.0f));
    b.setU16(B::kBrakeMinimum, low16(static_cast<std::int64_t>(axisMin[1]) +
                                     brakeBeginningRaw(factoryBrakeScale, b.u16(B::kBrakeBeginning))));
    b.setF32(B::kBrakeScale, scaleFor(b.f32(B::kBrakeScale), static_cast<std::int64_t>(axisMax[1]) - b.u16(B::kBrakeMinimum),
                                      axisMax[1], b.u16(B::kBrakeMinimum), 0));
}

std::vector<std::uint8_t> buildSettingsEcho(std::size_t length, const DeadZones& deadZones,
                                            const std::array<std::uint8_t, 256>& in, std::uint16_t vendorId) {
    std::vector<std::uint8_t> r(std::max(length, echo::kInputCopy), 0);
    r[echo::kByte0] = 0x00;
    r[echo::kByte1] = 0x01;
    r[echo::kVendorHigh] = static_cast<std::uint8_t>(vendorId >> 8);
    r[echo::kVendorLow] = static_cast<std::uint8_t>(vendorId & 0xFF);

    // Bytes 4..30 come back in input bytes 15..41: whatever the tool does not set is taken from
    // where the device echoes it, so a faithful echo compares equal.
    for (std::size_t j = echo::kEchoedFirst; j < echo::kInputCopy; ++j) r[j] = in[j + echo::kInputCopyShift];
    r[echo::kFlag] = in[echo::kEchoInInput] == 0xFF ? 0xFF : 0x00;
    auto putWord = [&r](std::size_t word, std::int32_t value) {
        const auto v = static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) << 4);
        r[echo::kWords + 2 * word] = static_cast<std::uint8_t>(v >> 8);
        r[echo::kWords + 2 * word + 1] = static_cast<std::uint8_t>(v);
    };
    for (int pedal = 0; pedal < kPedalCount; ++pedal) {
        const auto p = static_cast<std::size_t>(pedal);
        putWord(echo::kBeginningWord[p], deadZones[deadZoneAt(pedal, TravelEnd::Beginning)]);
        putWord(echo::kEndWord[p], deadZones[deadZoneAt(pedal, TravelEnd::End)]);
    }
    // Bounded by this report's own length: its last 11 bytes stay 0.
    const std::size_t limit = std::min<std::size_t>(length, input::kLastReportCopy);
    for (std::size_t j = echo::kInputCopy; j < length && j + echo::kInputCopyShift < limit; ++j)
        r[j] = in[j + echo::kInputCopyShift];
    r.resize(length);
    return r;
}

}  // namespace zentrove

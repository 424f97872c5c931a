/*
 * Turns edited dead zones, brake force and axis limits into bytes for the device. One function
 * rewrites fields of a calibration block, where each scale depends on a minimum stored just before
 * it. The other fills an output report from the same dead zones and the latest input report. Both
 * expect the dead zones as clutch, brake, gas, with the end before the beginning.
 */
#include "protocol/Apply.h"

#include <algorithm>

#include "protocol/FeatureReport.h"
#include "protocol/Truncate.h"

namespace zentrove {
namespace {

// Keeps the low 16 bits of the truncated value, so -1.5 is stored as 65535.
std::uint16_t low16(float v) { return static_cast<std::uint16_t>(truncToInt(v)); }

std::int32_t span(std::int32_t max, std::int32_t min) { return saturate(static_cast<std::int64_t>(max) - min); }

// Distances of 1 or less, negative ones included, give 65535, which also rules out a division by
// zero.
float scaleFor(std::int64_t d) {
    const auto f = static_cast<float>(d);
    return f > 1.0f ? 65535.0f / f : 65535.0f;
}

}  // namespace

void rebuildCalibrationBlock(CalibrationBlock& b, const std::array<std::int32_t, 6>& deadZone,
                             std::int32_t brakeForce, const std::array<std::int32_t, 3>& axisMin,
                             const std::array<std::int32_t, 3>& axisMax) {
    using B = CalibrationBlock;
    b.setU8(B::kBrakeForce, static_cast<std::uint8_t>(brakeForce));
    float g[6];
    // Adding 0.00005 offsets part of the later truncation: a brake beginning of 1834 gives 0.02803
    // and is stored as 28, not 27.
    for (int k = 0; k < 6; ++k) g[k] = static_cast<float>(deadZone[static_cast<std::size_t>(k)] / 65535.0 + 0.00005);
    const float s0 = static_cast<float>(span(axisMax[0], axisMin[0]));
    const float s1 = static_cast<float>(span(axisMax[1], axisMin[1]));
    const float s2 = static_cast<float>(span(axisMax[2], axisMin[2]));

    b.setU16(B::kClutchEnd, low16(s0 * g[0]));
    b.setU16(B::kClutchBeginning, low16(s0 * g[1]));
    b.setU16(B::kBrakeBeginning, low16(g[3] * 1000.0f));
    b.setU16(B::kGasEnd, low16(s2 * g[4]));
    b.setU16(B::kGasBeginning, low16(s2 * g[5]));
    b.setU16(B::kClutchMinimum, low16(s0 * g[1] + static_cast<float>(axisMin[0])));
    b.setU16(B::kBrakeMinimum, low16(s1 * g[3] + static_cast<float>(axisMin[1])));
    b.setU16(B::kGasMinimum, low16(s2 * g[5] + static_cast<float>(axisMin[2])));

    const std::int32_t end0 = truncToInt(static_cast<float>(axisMax[0]) - s0 * g[0]);
    const std::int32_t end2 = truncToInt(static_cast<float>(axisMax[2]) - s2 * g[4]);
    // Reads the stored minimum back, so the minimums must be set first. A minimum of 1400 and an
    // end of 32900 give 65535 / 31500, about 2.08.
    b.setF32(B::kClutchScale, scaleFor(static_cast<std::int64_t>(end0) - b.u16(B::kClutchMinimum)));
    b.setF32(B::kBrakeScale, scaleFor(static_cast<std::int64_t>(axisMax[1]) - b.u16(B::kBrakeMinimum)));
    b.setF32(B::kGasScale, scaleFor(static_cast<std::int64_t>(end2) - b.u16(B::kGasMinimum)));
}

std::vector<std::uint8_t> buildSettingsEcho(std::size_t length, const std::array<std::int32_t, 6>& deadZone,
                                            const std::array<std::uint8_t, 256>& in, std::size_t inputLength) {
    // Holds at least 31 bytes while filling, so that the fixed positions exist; the resize at the
    // end cuts it to the length asked for.
    std::vector<std::uint8_t> r(std::max(length, echo::kInputCopy), 0);
    r[echo::kByte0] = 0x00;
    r[echo::kByte1] = 0x01;
    r[echo::kVendorHigh] = static_cast<std::uint8_t>(VENDOR_ID >> 8);
    r[echo::kVendorLow] = static_cast<std::uint8_t>(VENDOR_ID & 0xFF);

    // Bytes 4..30 come back in input bytes 15..41: whatever the tool does not set is taken from
    // where the device echoes it, so a faithful echo compares equal.
    for (std::size_t j = echo::kEchoedFirst; j < echo::kInputCopy; ++j) r[j] = in[j + echo::kInputCopyShift];
    r[echo::kFlag] = in[echo::kEchoInInput] == 0xFF ? 0xFF : 0x00;
    auto putWord = [&r](std::size_t word, std::int32_t value) {
        // Drops the top four of 16 bits: 0x0123 goes out as 0x12 0x30, but 0x1234 as 0x23 0x40.
        const auto v = static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) << 4);
        r[echo::kWords + 2 * word] = static_cast<std::uint8_t>(v >> 8);
        r[echo::kWords + 2 * word + 1] = static_cast<std::uint8_t>(v);
    };
    for (std::size_t axis = 0; axis < 3; ++axis) {
        putWord(echo::kBeginningWord[axis], deadZone[2 * axis + 1]);
        putWord(echo::kEndWord[axis], deadZone[2 * axis]);
    }
    const std::size_t limit = std::min<std::size_t>(inputLength, input::kLastReportCopy);
    for (std::size_t j = echo::kInputCopy; j < length && j + echo::kInputCopyShift < limit; ++j)
        r[j] = in[j + echo::kInputCopyShift];
    r.resize(length);
    return r;
}

}  // namespace zentrove

#include "pedalset/InputDecoder.h"

#include <algorithm>
#include <cstring>

#include "pedalset/Bytes.h"
#include "pedalset/CalibrationBlock.h"
#include "pedalset/FeatureReport.h"

namespace zentrove {

std::int32_t axisPosition(std::int32_t raw, std::int32_t min, std::int32_t max) {
    raw = std::max(raw, min);
    if (raw > max) raw = max;
    const std::int64_t numerator = (static_cast<std::int64_t>(raw) - min) * 65536;
    const std::int64_t denominator = static_cast<std::int64_t>(max) - min + 1;
    // max = min - 1 would divide by zero, and any max below min gives no meaningful value.
    if (denominator <= 0) return 0;
    const std::uint64_t q = static_cast<std::uint64_t>(numerator) / static_cast<std::uint64_t>(denominator);
    return static_cast<std::int32_t>(q & 0xFFFF);
}

bool decodeInputReport(const std::uint8_t* r, std::size_t length, InputDecodeTarget t) {
    if (length < input::kMinDecodable) return false;
    // A short report is kept as if padded with zeros to full length: no byte of an older
    // report may survive behind it into the echo comparison.
    const std::size_t n = std::min(length, t.lastInputReport.size());
    std::memcpy(t.lastInputReport.data(), r, n);
    std::fill(t.lastInputReport.begin() + static_cast<std::ptrdiff_t>(n), t.lastInputReport.end(), std::uint8_t{0});

    t.prevDeviceBrakeForce = t.deviceBrakeForce;
    t.deviceBrakeForce = r[input::kBrakeForce];

    std::int32_t raw[3] = {bytes::le16(r + input::kClutchRaw), bytes::le16(r + input::kBrakeRaw),
                           bytes::le16(r + input::kGasRaw)};
    if (t.axisFlags & CalibrationBlock::kInvertBrakeFlag) raw[1] ^= 0xFFFF;
    for (int i = 0; i < 3; ++i) t.axisPositions[i] = axisPosition(raw[i], t.axisMin[i], t.axisMax[i]);
    return true;
}

}  // namespace zentrove

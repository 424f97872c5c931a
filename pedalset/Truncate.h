#pragma once
// Float-to-integer conversion as the device arithmetic needs it: truncation toward zero, but
// defined for every input (NaN gives 0, out-of-range values saturate), since the values come
// from device data.
#include <cmath>
#include <cstdint>
#include <limits>

namespace zentrove {

inline std::int32_t truncToInt(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

inline std::int32_t saturate(std::int64_t v) {
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

}  // namespace zentrove

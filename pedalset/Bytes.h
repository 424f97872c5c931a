/*
 * Builds values from single bytes by shifting, so neither the host's byte order nor the pointer's
 * alignment matters. Floats travel as their 32-bit pattern. Nothing checks the pointer: the caller
 * provides two or four bytes.
 */
#pragma once
// Explicit little-endian loads and stores over byte buffers; no buffer is ever cast to a struct.
#include <bit>
#include <cstdint>
#include <cstring>

namespace zentrove::bytes {

inline std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t le32(const std::uint8_t* p) {
    // Widened before the shift, as a promoted int shifted by 24 could reach the sign bit.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline float leFloat(const std::uint8_t* p) { return std::bit_cast<float>(le32(p)); }

inline void putLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void putLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void putLeFloat(std::uint8_t* p, float v) { putLe32(p, std::bit_cast<std::uint32_t>(v)); }

}  // namespace zentrove::bytes

#pragma once
// Decoding of one input report into the live values: three axis positions (0..65535), the
// brake force the device holds, and a copy of the report. Runs on the reader thread with the
// session's lock held; no allocation, no I/O.
#include <array>
#include <cstddef>
#include <cstdint>

namespace zentrove {

struct InputDecodeTarget {
    // Outputs.
    std::array<std::uint8_t, 256>& lastInputReport;
    std::int32_t& deviceBrakeForce;
    std::int32_t& prevDeviceBrakeForce;
    std::array<std::int32_t, 3>& axisPositions;
    // Inputs.
    const std::array<std::int32_t, 3>& axisMin;
    const std::array<std::int32_t, 3>& axisMax;
    std::uint8_t axisFlags;  // byte 2 of the calibration block in use
};

// `length` is the number of valid bytes in `report`; the copy in lastInputReport holds them
// followed by zeros. A report too short to hold the pedal values (under 14 bytes) changes
// nothing and returns false.
bool decodeInputReport(const std::uint8_t* report, std::size_t length, InputDecodeTarget t);

// One axis: the raw value limited to [min, max] and scaled so that the range maps to 0..65535.
// An axis whose maximum lies below its minimum reads 0.
std::int32_t axisPosition(std::int32_t raw, std::int32_t min, std::int32_t max);

}  // namespace zentrove

/*
 * Decodes feature responses and gathers what they say about the set. parseFeatureResponse splits
 * one response into firmware version, serial number and calibration chunk; copyChunkInto then
 * places the chunk in a block, which is complete only after both a first chunk and a tail.
 * SetFacts takes in one response after another and formats the result as text.
 */
#include "pedalset/DeviceInfo.h"

#include <algorithm>
#include <cstdio>

#include "pedalset/Bytes.h"

namespace zentrove {

int serialCheckDigit(std::uint32_t n, std::uint32_t p) {
    // For 12345 and 678901 the digits are 12345678901; weighted from the right they sum to 98, so
    // the check digit is 8.
    std::uint64_t v = static_cast<std::uint64_t>(n % 100000) * 1000000u + p % 1000000;
    int sum = 0;
    for (int i = 0; i < 11; ++i) {
        sum += static_cast<int>(v % 10) * (i % 2 == 0 ? 3 : 1);
        v /= 10;
    }
    return sum % 10;
}

std::optional<std::array<char, 16>> decodeSerialNumber(std::span<const std::uint8_t, 9> field) {
    if (field[0] != 2) return std::nullopt;
    const std::uint32_t a = bytes::le32(&field[1]);
    const std::uint32_t b = bytes::le32(&field[5]);
    // Two zeros would pass the check digit, since 0 matches 0, so they have to be turned away
    // here.
    if ((a == 0xFFFFFFFFu && b == 0xFFFFFFFFu) || (a == 0 && b == 0)) return std::nullopt;
    const std::uint32_t n = a % 100000;
    const std::uint32_t p = (b / 10) % 1000000;
    const std::uint32_t c = b % 10;
    if (static_cast<int>(c) != serialCheckDigit(n, p)) return std::nullopt;
    char text[32];
    // The first number packs three parts: 108312345 gives 19, 38 and 12345. The second, 6789018,
    // gives 678901 and check digit 8. The padding makes exactly 16 digits.
    std::snprintf(text, sizeof text, "%.2u%.2u%.5u%.6u%u", (a / 5500000) % 100, (a / 100000) % 55, n, p, c);
    std::array<char, 16> digits{};
    std::copy_n(text, 16, digits.begin());
    return digits;
}

ResponseInfo parseFeatureResponse(const feature::Report& r) {
    ResponseInfo info;
    info.firmwareMajor = r[feature::kFirmwareMajor];
    info.firmwareMinor = r[feature::kFirmwareMinor];
    info.serial = decodeSerialNumber(std::span<const std::uint8_t, 9>(&r[feature::kSerialField], feature::kSerialFieldSize));

    const std::uint8_t echo = r[feature::kAddressEcho];
    if (echo == feature::kAddrFactoryBlock || echo == feature::kAddrUserBlock) {
        info.chunkOffset = 0;
        info.chunkSize = CalibrationBlock::kFirstChunk;
    } else if (echo == feature::kAddrFactoryBlockTail || echo == feature::kAddrUserBlockTail) {
        info.chunkOffset = CalibrationBlock::kFirstChunk;
        info.chunkSize = CalibrationBlock::kSecondChunk;
    }
    // For other addresses chunkSize is still 0 and nothing is copied.
    std::copy_n(&r[feature::kData], info.chunkSize, info.chunk.begin());
    return info;
}

void SetFacts::take(const ResponseInfo& info) {
    firmwareMajor = info.firmwareMajor;
    firmwareMinor = info.firmwareMinor;
    if (info.serial) serial = info.serial;
}

std::string SetFacts::firmware() const {
    char text[16];
    std::snprintf(text, sizeof text, "%d.%.2d", firmwareMajor, firmwareMinor);
    return text;
}

std::string SetFacts::serialNumber() const {
    if (!serial) return "";
    const auto& d = *serial;
    char text[24];
    std::snprintf(text, sizeof text, "%c%c-%c%c-%c%c%c%c%c-%c%c%c%c%c%c-%c", d[0], d[1], d[2], d[3], d[4], d[5], d[6],
                  d[7], d[8], d[9], d[10], d[11], d[12], d[13], d[14], d[15]);
    return text;
}

void ResponseInfo::copyChunkInto(CalibrationBlock& block) const {
    // Parsed chunks cover bytes 0 to 38 or 39 to 48, so they stay inside the block; an empty one
    // changes nothing.
    std::copy_n(chunk.begin(), chunkSize, block.bytes.begin() + static_cast<std::ptrdiff_t>(chunkOffset));
}

}  // namespace zentrove

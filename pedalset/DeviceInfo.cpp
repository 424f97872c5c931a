#include "pedalset/DeviceInfo.h"

#include <algorithm>
#include <cstdio>

#include "pedalset/Bytes.h"

namespace zentrove {

int serialCheckDigit(std::uint32_t n, std::uint32_t p) {
    std::uint64_t v = static_cast<std::uint64_t>(n % 100000) * 1000000u + p % 1000000;
    int sum = 0;
    for (int i = 0; i < 11; ++i) {
        sum += static_cast<int>(v % 10) * (i % 2 == 0 ? 3 : 1);
        v /= 10;
    }
    return sum % 10;
}

std::optional<std::array<char, 16>> decodeSerialNumber(std::span<const std::uint8_t, 9> field,
                                                       SerialDecoderState* state) {
    if (state != nullptr) *state = {field[0], -1};
    if (field[0] != 2) return std::nullopt;
    const std::uint32_t a = bytes::le32(&field[1]);
    const std::uint32_t b = bytes::le32(&field[5]);
    if ((a == 0xFFFFFFFFu && b == 0xFFFFFFFFu) || (a == 0 && b == 0)) return std::nullopt;
    const std::uint32_t n = a % 100000;
    const std::uint32_t p = (b / 10) % 1000000;
    const std::uint32_t c = b % 10;
    if (static_cast<int>(c) != serialCheckDigit(n, p)) return std::nullopt;
    char text[32];
    std::snprintf(text, sizeof text, "%.2u%.2u%.5u%.6u%u", (a / 5500000) % 100, (a / 100000) % 55, n, p, c);
    std::array<char, 16> digits{};
    std::copy_n(text, 16, digits.begin());
    if (state != nullptr) state->value = static_cast<std::int32_t>(c);
    return digits;
}

ResponseInfo parseFeatureResponse(const feature::Report& r) {
    ResponseInfo info;
    char text[80];
    std::snprintf(text, sizeof text, "Firmware: v%d.%.2d", r[feature::kFirmwareMajor], r[feature::kFirmwareMinor]);
    info.firmwareText = text;

    const std::span<const std::uint8_t, 9> field(&r[feature::kSerialField], feature::kSerialFieldSize);
    if (auto d = decodeSerialNumber(field, &info.serial)) {
        std::snprintf(text, sizeof text, "S/N: %c%c-%c%c-%c%c%c%c%c-%c%c%c%c%c%c-%c", d->at(0), d->at(1), d->at(2),
                      d->at(3), d->at(4), d->at(5), d->at(6), d->at(7), d->at(8), d->at(9), d->at(10), d->at(11),
                      d->at(12), d->at(13), d->at(14), d->at(15));
        info.serialText = text;
    }

    const std::uint8_t echo = r[feature::kAddressEcho];
    if (echo == feature::kAddrFactoryBlock || echo == feature::kAddrUserBlock) {
        info.chunkOffset = 0;
        info.chunkSize = CalibrationBlock::kFirstChunk;
    } else if (echo == feature::kAddrFactoryBlockTail || echo == feature::kAddrUserBlockTail) {
        info.chunkOffset = CalibrationBlock::kFirstChunk;
        info.chunkSize = CalibrationBlock::kSecondChunk;
    }
    std::copy_n(&r[feature::kData], info.chunkSize, info.chunk.begin());
    return info;
}

void ResponseInfo::writeTexts(char (&firmwareOut)[80], char (&serialOut)[80]) const {
    std::snprintf(firmwareOut, sizeof firmwareOut, "%s", firmwareText.c_str());
    if (serialText) std::snprintf(serialOut, sizeof serialOut, "%s", serialText->c_str());
}

void ResponseInfo::copyChunkInto(CalibrationBlock& block) const {
    std::copy_n(chunk.begin(), chunkSize, block.bytes.begin() + static_cast<std::ptrdiff_t>(chunkOffset));
}

}  // namespace zentrove

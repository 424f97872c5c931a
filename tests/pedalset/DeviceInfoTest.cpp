// Firmware and serial texts, and the calibration chunk copy by address echo.
#include <gtest/gtest.h>

#include <cstring>

#include "pedalset/DeviceInfo.h"

namespace zentrove {
namespace {

// Lays out a serial field: the format in byte 0, a in bytes 1 to 4 and b in bytes 5 to 8, both low
// byte first.
std::array<std::uint8_t, 9> field(std::uint8_t format, std::uint32_t a, std::uint32_t b) {
    std::array<std::uint8_t, 9> f{format};
    for (int i = 0; i < 4; ++i) {
        f[1 + i] = static_cast<std::uint8_t>(a >> (8 * i));
        f[5 + i] = static_cast<std::uint8_t>(b >> (8 * i));
    }
    return f;
}

std::string digitsOf(const std::array<std::uint8_t, 9>& f) {
    const auto d = decodeSerialNumber(std::span<const std::uint8_t, 9>(f));
    return d ? std::string(d->begin(), d->end()) : "fail";
}

TEST(Serial, CheckDigitWorkedExample) {
    EXPECT_EQ(serialCheckDigit(12345, 678901), 8);
    // The check digit of an all-zero number is 0, so an unwritten field would match it. The
    // refusal of field(2, 0, 0) below therefore can't come from the check digit.
    EXPECT_EQ(serialCheckDigit(0, 0), 0);
}

TEST(Serial, DecodeCases) {
    const std::uint32_t ones = 0xFFFFFFFFu;
    // b's check digit for n = a % 100000 and p = (b / 10) % 1000000.
    auto withCheck = [](std::uint32_t a, std::uint32_t bHigh) {
        // The check digit is b's last decimal digit: for bHigh 42, b is 420 plus the digit.
        return bHigh * 10 + static_cast<std::uint32_t>(serialCheckDigit(a % 100000, bHigh % 1000000));
    };
    const std::string c1 = std::to_string(serialCheckDigit(67295, 42));
    const std::string c2 = std::to_string(serialCheckDigit(0, 7));
    struct Case {
        std::array<std::uint8_t, 9> f;
        std::string digits;
    };
    // The first case spells out the bytes of a = 108312345 and b = 6789018, which ties the byte
    // order down without the helper. The digits end with a's last five (12345), then six from b
    // (678901), then the check digit 8.
    const Case cases[] = {
        {{0x02, 0x19, 0xB7, 0x74, 0x06, 0x9A, 0x97, 0x67, 0x00}, "1938123456789018"},
        {field(2, 108312345, 6789019), "fail"},  // wrong check digit
        {field(1, 108312345, 6789018), "fail"},  // format not 2
        {field(2, 0, 0), "fail"},                // unwritten
        {field(2, ones, ones), "fail"},
        // a with all bits set: 80, 49, 67295.
        {field(2, ones, withCheck(ones, 42)), "804967295000042" + c1},
        {field(2, 0, withCheck(0, 7)), "000000000000007" + c2},
    };
    for (const Case& c : cases) EXPECT_EQ(digitsOf(c.f), c.digits);
}

// The facts and the block outlive a parse() call, so a test can send a second response and see
// what the first one left. Each test starts with a new fixture.
struct ParseFixture : ::testing::Test {
    SetFacts facts;
    std::string firmware, serial;
    CalibrationBlock block;
    feature::Report response{};
    void parse() {
        const ResponseInfo info = parseFeatureResponse(response);
        facts.take(info);
        firmware = facts.firmwareText();
        serial = facts.serialText();
        info.copyChunkInto(block);
    }
};

TEST_F(ParseFixture, FirmwareAndSerialTexts) {
    response[0] = 0xF2;
    response[feature::kFirmwareMajor] = 1;
    response[feature::kFirmwareMinor] = 5;
    const std::uint8_t f[9] = {0x02, 0x19, 0xB7, 0x74, 0x06, 0x9A, 0x97, 0x67, 0x00};
    std::memcpy(&response[feature::kSerialField], f, 9);
    parse();
    EXPECT_EQ(firmware, "Firmware: v1.05");
    EXPECT_EQ(serial, "S/N: 19-38-12345-678901-8");

    response[feature::kFirmwareMajor] = 2;
    response[feature::kFirmwareMinor] = 123;
    // This is the low byte of b: 0x9A becomes 0x9B, so b goes from 6789018 to 6789019 and its last
    // digit is no longer 8. The firmware text must still follow the same response.
    response[feature::kSerialField + 5] ^= 1;  // check digit no longer matches
    parse();
    EXPECT_EQ(firmware, "Firmware: v2.123");
    EXPECT_EQ(serial, "S/N: 19-38-12345-678901-8");  // an undecodable field keeps the text
}

TEST_F(ParseFixture, ChunksAreCopiedByAddressEcho) {
    for (std::size_t i = 0; i < feature::kDataSize; ++i) response[feature::kData + i] = static_cast<std::uint8_t>(i + 1);
    struct Case {
        std::uint8_t echo;
        std::size_t first, count;
    };
    // The second address of each pair is the first plus 39: 0x0C + 39 = 0x33 and 0x40 + 39 = 0x67.
    // The last three echoes match no chunk, so they must leave the block alone.
    for (const Case c : {Case{0x0C, 0, 39}, Case{0x40, 0, 39}, Case{0x33, 39, 10}, Case{0x67, 39, 10},
                         Case{0x08, 0, 0}, Case{0x00, 0, 0}, Case{0x41, 0, 0}}) {
        // The copied bytes run from 1 to 39, so 0xEE can only be a byte that was not written.
        block.bytes.fill(0xEE);
        response[feature::kAddressEcho] = c.echo;
        parse();
        for (std::size_t i = 0; i < CalibrationBlock::kSize; ++i) {
            const bool inChunk = i >= c.first && i < c.first + c.count;
            // Both chunks are taken from the start of the response's data: with echo 0x33, block
            // byte 39 gets 1, not 40.
            EXPECT_EQ(block.bytes[i], inChunk ? i - c.first + 1 : 0xEE) << int(c.echo) << " byte " << i;
        }
    }
}

TEST_F(ParseFixture, FailedReadGivesFirmwareZero) {
    // All else stays 0, so the version reads as 0.00 and the serial field has no valid format;
    // with no earlier serial to keep, its text is empty.
    response[0] = 0xF2;
    parse();
    EXPECT_EQ(firmware, "Firmware: v0.00");
    EXPECT_EQ(serial, "");
}

}  // namespace
}  // namespace zentrove

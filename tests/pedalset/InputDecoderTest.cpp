/*
 * Checks how raw pedal readings are scaled between their limits, and how whole input reports
 * update the live state. The tests build report bytes, decode them into one state object and
 * compare its fields. That state carries over from report to report, so the order of the decode
 * calls matters: the brake force change and the clearing of old bytes show only against an earlier
 * report.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pedalset/InputDecoder.h"

namespace zentrove {
namespace {

// The positions start at -1, a value no decoded axis takes, so an axis left unwritten would show.
struct Live {
    std::array<std::uint8_t, 256> last{};
    std::int32_t force = 0, prevForce = 0;
    std::array<std::int32_t, 3> pos{-1, -1, -1};
    std::array<std::int32_t, 3> min{0x3FBF, 0x3FBF, 0x3FBF}, max{0x403F, 0x403F, 0x403F};
    std::uint8_t flags = 0;
    bool decode(const std::vector<std::uint8_t>& r) {
        return decodeInputReport(r.data(), r.size(), {last, force, prevForce, pos, min, max, flags});
    }
};

std::vector<std::uint8_t> report(std::uint16_t clutch, std::uint16_t brake, std::uint16_t gas, std::uint8_t force = 0,
                                 std::size_t length = 64) {
    // Built with at least 14 bytes so the brake's two bytes at 12 and 13 fit, then cut to the
    // length asked for.
    std::vector<std::uint8_t> r(std::max<std::size_t>(length, 14), 0);
    r[7] = force;
    auto put16 = [&r](std::size_t at, std::uint16_t v) {
        r[at] = static_cast<std::uint8_t>(v);
        r[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    put16(8, gas);
    put16(10, clutch);
    put16(12, brake);
    r.resize(length);
    return r;
}

TEST(InputDecoder, AxisPositionCases) {
    struct Case {
        std::int32_t raw, min, max, expect;
    };
    // The results equal (raw - min) * 65536 / (max - min + 1), rounded down, with raw first held
    // within the limits: 64 * 65536 / 129 gives 32513. At the maximum, 128 steps give 65027, so a
    // narrow span stops short of 65535.
    const Case cases[] = {
        {16319, 0x3FBF, 0x403F, 0},     {16383, 0x3FBF, 0x403F, 32513}, {16447, 0x3FBF, 0x403F, 65027},
        {100, 0x3FBF, 0x403F, 0},       {60000, 0x3FBF, 0x403F, 65027}, {1234, 0, 65535, 1234},
        {65535, 0, 65535, 65535},       {500, 700, 700, 0},              {900, 700, 700, 0},
        {800, 700, 699, 0},  // divisor 0
        {800, 700, 100, 0},  // maximum below minimum
    };
    for (const Case& c : cases) EXPECT_EQ(axisPosition(c.raw, c.min, c.max), c.expect) << c.raw << " " << c.min << " " << c.max;
}

TEST(InputDecoder, ByteOrderInversionAndBrakeForceChange) {
    Live live;
    // With limits 0 and 65535 a position equals its raw reading, so the bytes can be compared
    // directly.
    live.min = {0, 0, 0};
    live.max = {65535, 65535, 65535};
    auto r = report(0x1111, 0x0000, 0, 40);
    r[8] = 0x34, r[9] = 0x12;  // gas comes first in the report
    ASSERT_TRUE(live.decode(r));
    EXPECT_EQ(live.pos[2], 0x1234);
    EXPECT_EQ(live.pos[0], 0x1111);
    EXPECT_EQ(live.pos[1], 0);
    EXPECT_EQ(live.force, 40);
    EXPECT_EQ(live.prevForce, 0);  // changed for this report
    live.flags = 0x08;             // brake mirrored before the limits; others untouched
    ASSERT_TRUE(live.decode(report(0x1111, 0x0000, 0x1234, 40)));
    EXPECT_EQ(live.pos[1], 0xFFFF);
    EXPECT_EQ(live.pos[0], 0x1111);
    EXPECT_EQ(live.prevForce, live.force);  // same force twice: no change
    // The mirror flag is still set, so a full brake reading now gives 0.
    ASSERT_TRUE(live.decode(report(0, 0xFFFF, 0)));
    EXPECT_EQ(live.pos[1], 0);
}

TEST(InputDecoder, ReportCopyIsBoundedAndShortReportsChangeNothing) {
    Live live;
    std::vector<std::uint8_t> big = report(16383, 16383, 16383, 7, 300);
    big[42] = 0x5A;
    big[255] = 0xAB;
    big[256] = 0xCD;
    ASSERT_TRUE(live.decode(big));
    EXPECT_EQ(live.last[255], 0xAB);
    EXPECT_EQ(live.pos, (std::array<std::int32_t, 3>{32513, 32513, 32513}));

    // A copy by value, to compare with after the refused report.
    const Live before = live;
    // At 13 bytes the brake's high byte is missing, so the report is refused whole, even the force
    // that did arrive.
    EXPECT_FALSE(live.decode(report(0, 0, 0, 99, 13)));
    EXPECT_EQ(live.pos, before.pos);
    EXPECT_EQ(live.force, before.force);
    EXPECT_EQ(live.last, before.last);

    // A shorter report after a long one leaves zeros behind it, not the older report's tail.
    ASSERT_EQ(live.last[42], 0x5A);
    ASSERT_TRUE(live.decode(report(1, 2, 3, 4, 20)));
    // Byte 20 is the first past the short report and 255 the last of the copy, so both ends of the
    // cleared part are checked.
    for (std::size_t i : {20u, 42u, 63u, 255u}) EXPECT_EQ(live.last[i], 0) << i;
}

}  // namespace
}  // namespace zentrove

// The feature report exchange: request form, pauses, failed transfers, odd report lengths.
#include <gtest/gtest.h>

#include "pedalset/FeatureChannel.h"
#include "simulator/SimulatedBackend.h"

namespace zentrove {
namespace {

// The members rely on their declaration order: the backend must exist before the set is added to
// it, and the set before its path is opened. The virtual clock adds up each pause in totalSlept,
// so the tests can check pauses as exact sums.
struct ChannelFixture : ::testing::Test {
    VirtualClock clock;
    // The simulated set through the same handle the program gets, so that any caps can be tried.
    SimulatedBackend backend;
    std::shared_ptr<SimulatedPedalSet> pedals = backend.addPedalSet(SUPPORTED_VIDPID, "sim:/pedals0");
    SimulatedPedalSet& set = *pedals;
    std::shared_ptr<HidDevice> handle = backend.open("sim:/pedals0");
    HidDevice& device = *handle;
};

// The sums show each pause in turn: 250 for the first select, 50 for an ordinary command (300),
// 400 for the block write (700) and 50 for the read (750).
TEST_F(ChannelFixture, RequestFormAndPauses) {
    FeatureChannel ch(&device, 64, clock);
    ch.sendFeatureCommand(feature::kCmdSelect, {0x0C}, feature::kFirstSelectPauseMs);
    EXPECT_EQ(clock.totalSlept(), 250u);
    ch.sendFeatureCommand(feature::kCmdSetManufacturing, {0x00, 0x12});
    EXPECT_EQ(clock.totalSlept(), 300u);
    CalibrationBlock b = SimulatedPedalSet::factoryCalibration();
    // The payload starts at byte 4 of the report, behind the id, the two vendor bytes and the
    // command. So the address lands at 4, the size 0x31 (49) at 5 and the block at 6 to 54, which
    // leaves zeros from 55 on.
    std::uint8_t payload[2 + CalibrationBlock::kSize] = {feature::kAddrUserBlock, CalibrationBlock::kSize};
    std::copy(b.bytes.begin(), b.bytes.end(), payload + 2);
    ch.sendFeatureCommand(feature::kCmdWriteBlock, payload);
    EXPECT_EQ(clock.totalSlept(), 700u);  // 400 ms after a block write
    (void)ch.readFeatureResponse();
    EXPECT_EQ(clock.totalSlept(), 750u);

    const auto log = set.exchanges();
    ASSERT_EQ(log.size(), 4u);
    const auto& select = log[0].bytes;
    ASSERT_EQ(select.size(), 64u);
    EXPECT_EQ(select[0], 0xF2);
    EXPECT_EQ(select[1], VENDOR_ID & 0xFF);
    EXPECT_EQ(select[2], VENDOR_ID >> 8);
    EXPECT_EQ(select[3], 0x04);
    EXPECT_EQ(select[4], 0x0C);
    EXPECT_TRUE(std::all_of(select.begin() + 5, select.end(), [](std::uint8_t v) { return v == 0; }));
    EXPECT_EQ(log[1].bytes[5], 0x12);
    const auto& write = log[2].bytes;
    EXPECT_EQ(write[4], 0x40);
    EXPECT_EQ(write[5], 0x31);
    EXPECT_TRUE(std::equal(b.bytes.begin(), b.bytes.end(), write.begin() + 6));
    EXPECT_TRUE(std::all_of(write.begin() + 55, write.end(), [](std::uint8_t v) { return v == 0; }));
    EXPECT_EQ(set.block(0x40), b);
}

TEST_F(ChannelFixture, FailedOrShortReadYieldsZeroedResponseReadingAsFactoryCalibration) {
    FeatureChannel ch(&device, 64, clock);
    // The set is put on its user calibration first, so a factory id in the responses below comes
    // from the zeros and not from the set's state.
    ch.sendFeatureCommand(feature::kCmdSetCalibration, {feature::kUserCalibration});
    // A failed read: nothing but the id. A short report: what the set sent, zeros behind it.
    for (bool shortRead : {false, true}) {
        SimulatedPedalSet::Faults f;
        f.failGetFeature = !shortRead;
        f.shortGetFeature = shortRead;
        set.setFaults(f);
        const feature::Report r = ch.readFeatureResponse();
        EXPECT_EQ(r[0], 0xF2);
        // The short report still delivers the firmware's major number, which tells it apart from a
        // failed read.
        EXPECT_EQ(r[feature::kFirmwareMajor], shortRead ? 1 : 0);
        EXPECT_TRUE(std::all_of(r.begin() + 8, r.end(), [](std::uint8_t v) { return v == 0; }));
        EXPECT_EQ(r[feature::kCalibrationId], feature::kFactoryCalibration);
    }
}

TEST_F(ChannelFixture, ReportLengthsOtherThan64StayInsideTheBuffers) {
    // Length 0 must cause no exchange at all; 9 is shorter than the usual 64 bytes, 65 and 512 are
    // longer, and each is sent at exactly its own length.
    for (std::uint16_t length : {std::uint16_t{0}, std::uint16_t{9}, std::uint16_t{65}, std::uint16_t{512}}) {
        set.clearExchanges();
        FeatureChannel ch(&device, length, clock);
        ch.sendFeatureCommand(feature::kCmdSelect, {feature::kAddrStatus});
        const feature::Report r = ch.readFeatureResponse();
        const auto log = set.exchanges();
        if (length == 0) {
            EXPECT_TRUE(log.empty());
            continue;
        }
        ASSERT_EQ(log.size(), 2u) << length;
        EXPECT_EQ(log[0].bytes.size(), length);
        if (length >= 64) EXPECT_EQ(r[feature::kAddressEcho], feature::kAddrStatus) << length;
        else EXPECT_EQ(r[feature::kFirmwareMajor], 1) << length;
    }
}

// The 100 ms are 50 for the command and 50 for the read, so the timing is the same with or without
// a device. The response carries its id and zeros.
TEST_F(ChannelFixture, WithoutADeviceNothingIsSentButThePausesRemain) {
    FeatureChannel ch(nullptr, 64, clock);
    ch.sendFeatureCommand(feature::kCmdSession, {feature::kSessionClose});
    const feature::Report r = ch.readFeatureResponse();
    EXPECT_EQ(clock.totalSlept(), 100u);
    EXPECT_EQ(r[0], 0xF2);
    EXPECT_EQ(r[feature::kManufacturing], 0);
}

}  // namespace
}  // namespace zentrove

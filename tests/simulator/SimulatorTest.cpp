// The simulated pedal set as a device: its answers, its input reports and its faults, and the
// connection attempt's handling of what it reports.
#include <gtest/gtest.h>

#include "platform/SystemHelp.h"
#include "support/TestSupport.h"
#include "pedalset/InputDecoder.h"
#include "pedalset/DeviceInfo.h"
#include "pedalset/SettingsRead.h"

namespace zentrove {
namespace {

// Sends a select command for an address and returns the report read back. The vendor id goes low
// byte first behind the report id 0xF2. Neither transfer's result is checked, so a refused read
// hands back the report as it was prepared here.
feature::Report select(SimulatedPedalSet& s, std::uint8_t address) {
    feature::Report q{0xF2, VENDOR_ID & 0xFF, VENDOR_ID >> 8, feature::kCmdSelect, address};
    s.setFeature(q.data(), q.size());
    feature::Report r{0xF2};
    s.getFeature(r.data(), r.size());
    return r;
}

// Sends a command with up to two parameter bytes, at offsets 4 and 5, and reads no answer. Callers
// look at the effect through select() or the set's own accessors.
void command(SimulatedPedalSet& s, std::uint8_t cmd, std::uint8_t p0, std::uint8_t p1 = 0) {
    feature::Report q{0xF2, VENDOR_ID & 0xFF, VENDOR_ID >> 8, cmd, p0, p1};
    s.setFeature(q.data(), q.size());
}

// Runs the factory block through the same derivation and decoding a real connection needs, so the
// simulator's raw ranges and its calibration data must agree with each other.
TEST(SimulatedPedalSet, FactoryCalibrationDecodesToItsSensorRange) {
    SimulatedPedalSet s;
    const feature::Report status = select(s, 0x08);
    EXPECT_EQ(status[feature::kManufacturing], 0x12);
    EXPECT_EQ(status[feature::kAddressEcho], 0x08);
    const CalibrationBlock f = SimulatedPedalSet::factoryCalibration();
    const DerivedSettings d = deriveSettings(f, f.f32(CalibrationBlock::kBrakeScale));
    for (int i = 0; i < 3; ++i) {
        // Released pedals read (nearly) 0, pressed ones (nearly) full scale.
        EXPECT_NEAR(d.axisMin[i], SimulatedPedalSet::kRawLow[i], 10) << i;
        EXPECT_NEAR(d.axisMax[i], SimulatedPedalSet::kRawHigh[i], 10) << i;
    }
    // The decoder writes its results through these variables; they start at zero so that the
    // values checked below come from this one report.
    std::array<std::uint8_t, 256> last{};
    std::int32_t force = 0, prev = 0;
    std::array<std::int32_t, 3> pos{};
    // Released, half and full travel should decode to about 0, 32768 and 65535. The tolerances
    // absorb the few raw counts by which the derived limits may differ from kRawLow and kRawHigh.
    s.setPedals(0.0, 0.5, 1.0);
    const auto r = s.inputReport();
    ASSERT_TRUE(decodeInputReport(r.data(), r.size(), {last, force, prev, pos, d.axisMin, d.axisMax, 0}));
    EXPECT_LT(pos[0], 100);
    EXPECT_NEAR(pos[1], 32768, 200);
    EXPECT_GT(pos[2], 65435);
    EXPECT_EQ(force, 60);
}

// First shows that commands reach the simulated memory, then that the same commands have no or a
// wrong effect once faults are set.
TEST(SimulatedPedalSet, CommandsChangeItsMemoryAndFaultsStopThem) {
    SimulatedPedalSet s;
    command(s, feature::kCmdSetCalibration, 1);
    EXPECT_EQ(select(s, 0x40)[feature::kCalibrationId], 1);
    // The new byte travels as the second parameter, at offset 5, which is also where
    // ManufacturingByteCases looks for it.
    command(s, feature::kCmdSetManufacturing, 0x00, 0x22);
    EXPECT_EQ(s.manufacturingByte(), 0x22);

    SimulatedPedalSet::Faults f;
    f.idSwitchIgnored = true;
    f.corruptWriteBack = true;
    s.setFaults(f);
    // The id is 1 from the command above, so asking for 0 tells an ignored switch from an obeyed
    // one.
    command(s, feature::kCmdSetCalibration, 0);
    EXPECT_EQ(s.calibrationId(), 1);
    // A block write has a six-byte header, ending in the address and the length, and its data
    // starts at offset 6.
    feature::Report w{0xF2, VENDOR_ID & 0xFF, VENDOR_ID >> 8, feature::kCmdWriteBlock, 0x40, 49};
    const CalibrationBlock b = SimulatedPedalSet::factoryCalibration();
    std::copy(b.bytes.begin(), b.bytes.end(), w.begin() + 6);
    s.setFeature(w.data(), w.size());
    EXPECT_NE(s.block(0x40), b);  // the write-back does not verify
    CalibrationBlock back;
    // One answer does not hold the whole block, so it is put together from two selects, the second
    // 39 bytes further on (0x67 - 0x40).
    parseFeatureResponse(select(s, 0x40)).copyChunkInto(back);
    parseFeatureResponse(select(s, 0x67)).copyChunkInto(back);
    // The corruption sits in the stored block and not in the reading: what is read back matches
    // the memory, wrong bytes included.
    EXPECT_EQ(back, s.block(0x40));
}

TEST(SimulatedPedalSet, EchoOfTheOutputReportAndItsFaults) {
    SimulatedPedalSet s;
    std::vector<std::uint8_t> out(64, 0);
    // The values 12 to 90 are all different and none is 0, so a shifted or missing echo cannot
    // pass for a right one.
    for (std::size_t i = 4; i < 31; ++i) out[i] = static_cast<std::uint8_t>(i * 3);
    ASSERT_TRUE(s.writeOutput(out.data(), out.size()));
    auto r = s.inputReport();
    // Output bytes 4 to 30 come back as input bytes 15 to 41, 27 bytes in all.
    EXPECT_TRUE(std::equal(out.begin() + 4, out.begin() + 31, r.begin() + 15));
    SimulatedPedalSet::Faults f;
    f.noEcho = true;
    s.setFaults(f);
    // Nothing is written after the fault is set, so it has to blank an echo the set already holds.
    r = s.inputReport();
    EXPECT_TRUE(std::all_of(r.begin() + 15, r.begin() + 42, [](std::uint8_t v) { return v == 0; }));
    // The lengths are input, output and feature; an output length of 0 makes the write fail.
    s.setCaps({64, 0, 64});  // no output report
    EXPECT_FALSE(s.writeOutput(out.data(), out.size()));
    s.setCaps({10, 64, 64});  // odd input length: reports are that long
    EXPECT_EQ(s.inputReport().size(), 10u);
    s.setPlugged(false);
    feature::Report q{0xF2};
    EXPECT_FALSE(s.getFeature(q.data(), q.size()));
    EXPECT_FALSE(s.setFeature(q.data(), q.size()));
}

// What a connection attempt does with the manufacturing byte it reads.
TEST(ConnectAttempt, ManufacturingByteCases) {
    struct Case {
        std::uint8_t m;
        bool connected;
        const char* box;          // message, or null
        int stageWrite;           // byte 5 of a 0xFE command, or -1 for none
    };
    // Bytes 0x00 and 0x01 end the attempt with a message. 0x02 connects and is also rewritten as
    // 0x12, while the other accepted values are left alone.
    const Case cases[] = {
        {0x00, false, "ERROR: The device has no factory calibration written!\nManufacturing Byte Code=0x00", -1},
        {0x01, false, "ERROR: The device has no factory calibration written!\nManufacturing Byte Code=0x01", -1},
        {0x02, true, nullptr, 0x12},
        {0x12, true, nullptr, -1},
        {0x22, true, nullptr, -1},
        {0x32, true, nullptr, -1},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case keeps message boxes and recorded exchanges from carrying
        // over.
        test::DialogFixture f;
        auto pedals = f.plugPedals();
        pedals->setManufacturingByte(c.m);
        f.start();
        f.window.runFor(800);
        EXPECT_EQ(f.connected(), c.connected) << int(c.m);
        // The device is shown by its id even when the attempt refuses it.
        EXPECT_EQ(f.shown().productId, SUPPORTED_VIDPID);
        EXPECT_EQ(f.window.timerArmed(3), c.connected);
        if (c.box != nullptr) {
            // An assertion and not an expectation, because the lines below index the first box.
            ASSERT_EQ(f.window.boxes().size(), 1u);
            EXPECT_EQ(f.window.boxes()[0].text, c.box);
            EXPECT_EQ(f.window.boxes()[0].caption, kTitle);
            EXPECT_EQ(f.window.boxes()[0].icon, MessageIcon::Error);
        } else {
            EXPECT_TRUE(f.window.boxes().empty());
        }
        // Stays -1 when no such command was sent; with several, the last one counts.
        int stageWrite = -1;
        for (const auto& e : pedals->exchanges())
            if (e.kind == 'S' && e.command == feature::kCmdSetManufacturing) stageWrite = e.bytes[5];
        EXPECT_EQ(stageWrite, c.stageWrite) << int(c.m);
    }
}

TEST(ConnectAttempt, WhichDeviceIsUsed) {
    // No controller; another make; one that cannot be opened; two supported sets.
    test::DialogFixture none;
    none.start();
    none.window.runFor(800);
    EXPECT_EQ(none.shown().productId, 0u);
    EXPECT_TRUE(none.window.boxes().empty());

    test::DialogFixture other;
    // The low half is the vendor and the high half the product, here 0x1234 and 0x0001. The set
    // must be passed over without being opened.
    other.backend.addOtherController(0x00011234, "sim:/other");
    other.start();
    other.window.runFor(800);
    EXPECT_EQ(other.shown().productId, 0u);
    EXPECT_EQ(other.backend.opens(), 0);

    test::DialogFixture held;
    held.plugPedals("sim:/held");
    held.backend.setOpenable("sim:/held", false);
    held.start();
    held.window.runFor(800);
    // A supported set that cannot be opened is still shown, but without a message, unlike the
    // denied one in PermissionDeniedIsToldOnce.
    EXPECT_EQ(held.shown().productId, SUPPORTED_VIDPID);
    EXPECT_FALSE(held.connected());
    EXPECT_TRUE(held.window.boxes().empty());

    test::DialogFixture two;
    auto first = two.plugPedals("sim:/a");
    auto second = two.plugPedals("sim:/b");
    two.start();
    two.window.runFor(900);
    EXPECT_TRUE(two.connected());
    // The set plugged first is used, and the second must not receive a single command.
    EXPECT_EQ(two.session().device().path, "sim:/a");
    EXPECT_FALSE(first->exchanges().empty());
    EXPECT_TRUE(second->exchanges().empty());
}

TEST(ConnectAttempt, ALongPathIsOpenedWhole) {
    test::DialogFixture f;
    // At 300 characters the path would not fit a 256-byte buffer, so a shortened copy would show
    // in the comparison.
    const std::string path(300, 'p');
    f.plugPedals(path);
    ASSERT_TRUE(f.connect());
    EXPECT_EQ(f.session().device().path, path);
}

TEST(ConnectAttempt, RefusedDevicesDoNotLeakHandlesAcrossAttempts) {
    test::DialogFixture f;
    auto pedals = f.plugPedals();
    pedals->setManufacturingByte(0x01);
    f.start();
    // Each device change starts another attempt on the refused set; a handle kept per attempt
    // would add up to about 50.
    for (int i = 0; i < 50; ++i) {
        f.window.postDeviceChange();
        f.window.runFor(1000);
    }
    EXPECT_EQ(f.backend.liveHandles(), 1);  // the last refused device, kept for the closing command
    // Empties the record so that the trace below holds just what closing the window sends.
    pedals->clearExchanges();
    f.window.close();
    EXPECT_EQ(test::commandTrace(*pedals), std::vector<std::string>{"03 00"});
    EXPECT_EQ(f.backend.liveHandles(), 0);  // closed after it
}

}  // namespace
}  // namespace zentrove

namespace zentrove {
namespace {

// Later device changes try the denied node again, but the user sees one message for the start and
// the three changes together.
TEST(ConnectAttempt, PermissionDeniedIsToldOnce) {
    test::DialogFixture f;
    f.plugPedals("sim:/denied");
    f.backend.setOpenDenied("sim:/denied");
    f.start();
    f.window.runFor(1000);
    for (int i = 0; i < 3; ++i) {
        f.window.postDeviceChange();
        f.window.runFor(1000);
    }
    ASSERT_EQ(f.window.boxes().size(), 1u);
    EXPECT_NE(f.window.boxes()[0].text.find("(permission denied).\n"), std::string::npos);
    EXPECT_NE(f.window.boxes()[0].text.find(permissionHelp() + 1), std::string::npos);  // after its capital
    EXPECT_EQ(f.window.boxes()[0].icon, MessageIcon::Error);
    EXPECT_FALSE(f.connected());
    EXPECT_EQ(f.shown().productId, SUPPORTED_VIDPID);
}

}  // namespace
}  // namespace zentrove

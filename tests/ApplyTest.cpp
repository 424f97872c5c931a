// Apply and factory reset against the simulated set, and the bytes they build.
#include <gtest/gtest.h>

#include <cmath>
#include <climits>

#include "TestSupport.h"
#include "protocol/Apply.h"

namespace zentrove {
namespace {

using B = CalibrationBlock;

// The last two lists are the raw low and high limits of clutch, brake and gas. The clutch spans
// 35767 - 500 = 35267, so an end dead zone of 3716 / 65535 is 1999.7 raw units, stored as 2001,
// and a beginning of 929 is 499.9, stored as 501.
TEST(RebuildBlock, WorkedExample) {
    CalibrationBlock b = SimulatedPedalSet::factoryCalibration();
    const CalibrationBlock before = b;
    rebuildCalibrationBlock(b, {3716, 929, 0, 3276, 2294, 573}, 60, {500, 3362, 500}, {35767, 37767, 34767});
    EXPECT_EQ(b.u16(B::kClutchEnd), 2001);
    EXPECT_EQ(b.u16(B::kClutchBeginning), 501);
    // A minimum is the low limit plus the stored beginning: 500 + 501 = 1001 here, 500 + 301 = 801
    // for the gas.
    EXPECT_EQ(b.u16(B::kClutchMinimum), 1001);
    // The brake's beginning is stored in thousandths, not raw units: 3276 / 65535 gives 50. Five
    // percent of its span of 34405 is 1720.25, and the minimum is 3362 + 1721.
    EXPECT_EQ(b.u16(B::kBrakeBeginning), 50);
    EXPECT_EQ(b.u16(B::kBrakeMinimum), 5083);
    EXPECT_EQ(b.u16(B::kGasEnd), 1201);
    EXPECT_EQ(b.u16(B::kGasBeginning), 301);
    EXPECT_EQ(b.u16(B::kGasMinimum), 801);
    // The divisor is the travel left between the dead zones: 35767 - 2001 - 1001 - 1 = 32764 for
    // the clutch. The brake has no end dead zone and no extra 1: 37767 - 5083 = 32684.
    EXPECT_EQ(b.f32(B::kClutchScale), 65535.0f / 32764.0f);
    EXPECT_EQ(b.f32(B::kBrakeScale), 65535.0f / 32684.0f);
    EXPECT_EQ(b.f32(B::kGasScale), 65535.0f / 32764.0f);
    EXPECT_EQ(b.u8(B::kBrakeForce), 60);
    // These bytes belong to no value being set, so the rebuild has to edit the block it is given
    // instead of starting from an empty one.
    for (std::size_t i : {0u, 1u, 2u, 3u, 23u, 30u, 41u, 48u}) EXPECT_EQ(b.bytes[i], before.bytes[i]) << i;
}

TEST(RebuildBlock, BrakeBeginningAndDegenerateLimits) {
    // The conversion must not truncate: 3276 is 49.99 thousandths and 32767 is 499.99. The 12345
    // in the slot before must not leak into the beginning.
    for (auto [dz, perMille] : {std::pair{3276, 50}, {32767, 500}, {65535, 1000}, {0, 0}}) {
        CalibrationBlock b;
        rebuildCalibrationBlock(b, {0, 0, 12345, dz, 0, 0}, 0, {500, 3362, 500}, {35767, 37767, 34767});
        EXPECT_EQ(b.u16(B::kBrakeBeginning), perMille) << dz;
    }
    // No travel, or limits from odd device data: defined values, no scale below the rule.
    CalibrationBlock b;
    // The clutch limits are so far apart that their difference does not fit in 32 bits, the
    // brake's are equal and the gas's are reversed, each with dead zones that use up the whole
    // travel.
    rebuildCalibrationBlock(b, {65535, 65535, 0, 65535, 65535, 65535}, 100, {INT32_MIN, 0, 5000},
                            {INT32_MAX, 0, 100});
    for (std::size_t off : {B::kClutchScale, B::kBrakeScale, B::kGasScale}) {
        EXPECT_TRUE(std::isfinite(b.f32(off))) << off;
        EXPECT_GT(b.f32(off), 0.0f) << off;
    }
}

TEST(SettingsEcho, Layout) {
    std::array<std::uint8_t, 256> in{};
    // Each input byte holds its own index, so a copied byte in the echo tells where it came from.
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint8_t>(i);
    const auto r = buildSettingsEcho(64, {3716, 4095, 0, 4096, 1, 2}, in, 64);
    ASSERT_EQ(r.size(), 64u);
    EXPECT_EQ(r[0], 0x00);
    EXPECT_EQ(r[1], 0x01);
    EXPECT_EQ(r[2], VENDOR_ID >> 8);
    EXPECT_EQ(r[3], VENDOR_ID & 0xFF);
    // Words start at byte 5, high byte first: word 8 is r[21] and r[22].
    auto word = [&r](int k) { return r[5 + 2 * k] << 8 | r[6 + 2 * k]; };
    // A dead zone is sent shifted left by four bits: 3716 * 16 = 59456 = 0xE840, while 4096 * 16 =
    // 65536 no longer fits in 16 bits.
    EXPECT_EQ(word(8), 0xE840);  // clutch end 3716
    EXPECT_EQ(word(3), 0xFFF0);  // clutch beginning 4095
    EXPECT_EQ(word(4), 0x0000);  // brake beginning 4096 loses its top bits
    EXPECT_EQ(word(10), 16);     // gas end 1
    EXPECT_EQ(word(5), 32);      // gas beginning 2
    EXPECT_EQ(r[5], in[16]);     // the other words where the device echoes them
    EXPECT_EQ(r[30], in[41]);
    EXPECT_EQ(r[4], 0x00);       // input byte 15 is not 0xFF
    // The copy keeps the same distance of 11 as the words above and ends with in[63], the last
    // byte of the 64-byte input report. The rest of the echo is zero.
    for (int j = 31; j <= 52; ++j) EXPECT_EQ(r[j], in[j + 11]) << j;
    for (int j = 53; j <= 63; ++j) EXPECT_EQ(r[j], 0) << j;
}

// The dialog connected to the simulated set, with an edited clutch beginning dead zone.
struct Applying : ::testing::Test {
    test::DialogFixture f;
    std::shared_ptr<SimulatedPedalSet> pedals;
    CalibrationView* view = nullptr;

    // Whatever the set should have when it is first read (report lengths, calibration ID,
    // manufacturing byte) must be set before this call. The view belongs to the dialog, so the
    // pointer is good only as long as the dialog is.
    void connect() {
        f.start();
        f.window.runFor(2000);
        ASSERT_TRUE(f.dlg->m_connected);
        view = &f.dlg->m_view;
    }
    void SetUp() override { pedals = f.plugPedals(); }
    // The drag starts where the handle stands on the factory calibration; dropped at y = 200 it
    // gives 90 * 256. Afterwards the mouse is parked away from the controls and a frame gets time
    // to be drawn.
    void editClutchBeginning(int y = 200) {
        f.window.mouseMove(290, 287, false);
        f.window.leftDown(290, 287);
        f.window.mouseMove(290, y, true);
        f.window.leftUp(290, y);
        f.window.mouseMove(100, 100, false);
        f.window.runFor(20);
    }
    void click(int x, int y) {
        f.window.mouseMove(x, y, false);
        f.window.runFor(20);
        f.window.leftDown(x, y);
        f.window.leftUp(x, y);
    }
    void clickApply() { click(690, 345); }
    // Counts the logged exchanges since the last clearExchanges(); -1 matches any command or
    // payload. The payload byte is looked at only when kind and command already match.
    int count(char kind, int command = -1, int payload = -1) {
        int n = 0;
        for (const auto& e : pedals->exchanges())
            n += e.kind == kind && (command < 0 || e.command == command) &&
                 (payload < 0 || e.bytes[feature::kPayload] == payload);
        return n;
    }
    // Comparing the whole list also proves that no further box was shown.
    std::vector<std::string> texts() {
        std::vector<std::string> t;
        for (const auto& b : f.window.boxes()) t.push_back(b.text);
        return t;
    }
};

TEST_F(Applying, SuccessfulApplyThenUnplugAndReplugShowsTheValues) {
    connect();
    editClutchBeginning();
    const std::int32_t edited = view->settings.deadZone[1];
    ASSERT_EQ(edited, 90 * 256);
    pedals->clearExchanges();
    clickApply();
    EXPECT_TRUE(f.window.boxes().empty()) << testing::PrintToString(texts());
    EXPECT_EQ(count('S', feature::kCmdWriteBlock), 1);
    // Both chunks verified, then read again by the settings read of the echo step.
    EXPECT_EQ(count('S', feature::kCmdSelect, feature::kAddrUserBlockTail), 2);
    EXPECT_EQ(pedals->calibrationId(), 1);
    EXPECT_EQ(pedals->manufacturingByte(), 0x22);
    EXPECT_EQ(count('O'), 1);  // echoed at the first attempt
    // A nonzero apply time is what marks the wait for the unplug; it must be back to 0 once the
    // set has gone.
    EXPECT_NE(f.dlg->m_applyTime, 0u);
    EXPECT_TRUE(view->settings.settingsApplied);

    f.window.runFor(1200);
    const Raster& frame = f.window.lastFrame();
    EXPECT_EQ(frame.at(635, 65), rgb(0, 0, 0));  // no legend: the UNPLUG screen
    EXPECT_EQ(f.dlg->m_buttonStates[2], 0);
    EXPECT_EQ(f.dlg->m_buttonStates[3], 0);

    pedals->setPlugged(false);
    f.window.postDeviceChange();
    f.window.runFor(1000);
    EXPECT_EQ(f.dlg->m_applyTime, 0u);
    pedals->setPlugged(true);
    f.window.postDeviceChange();
    f.window.runFor(1500);
    ASSERT_TRUE(f.dlg->m_connected);
    EXPECT_FALSE(view->onFactoryCalibration);
    // The value went through the rounded units of the block, so it need not come back exactly. 70
    // is about 0.1 % of the full 65535.
    EXPECT_NEAR(view->settings.deadZone[1], edited, 70);  // read back from the user block
    EXPECT_FALSE(view->settings.settingsApplied);
}

TEST_F(Applying, VerificationFailureInTheFirstChunk) {
    connect();
    editClutchBeginning();
    SimulatedPedalSet::Faults faults;
    // The altered byte 5 lies in the first chunk, so its read-back differs and the apply must stop
    // before the second chunk and the switch to the user calibration.
    faults.corruptWriteBack = true;
    pedals->setFaults(faults);
    pedals->clearExchanges();
    clickApply();
    EXPECT_EQ(texts(), (std::vector<std::string>{"ERROR: Failed to write calibration data."}));
    EXPECT_EQ(f.window.boxes()[0].icon, MessageIcon::Error);
    EXPECT_EQ(count('S', feature::kCmdSelect, feature::kAddrUserBlockTail), 0);  // 0x67 skipped
    EXPECT_EQ(count('S', feature::kCmdSetCalibration), 0);
    EXPECT_EQ(count('O'), 1);  // step D still runs
    EXPECT_EQ(pedals->calibrationId(), 0);
}

TEST_F(Applying, IdSwitchThatDoesNotTake) {
    connect();
    editClutchBeginning();
    SimulatedPedalSet::Faults faults;
    // The block itself is written and verified here; just the switch fails. The manufacturing byte
    // may change only after a switch that took, while the apply time is set even so.
    faults.idSwitchIgnored = true;
    pedals->setFaults(faults);
    clickApply();
    EXPECT_EQ(texts(), (std::vector<std::string>{"ERROR: Failed to set Calibration ID to User-Setting."}));
    EXPECT_NE(f.dlg->m_applyTime, 0u);
    EXPECT_EQ(pedals->manufacturingByte(), 0x12);  // unchanged
}

TEST_F(Applying, DeviceThatNeverEchoes) {
    connect();
    editClutchBeginning();
    SimulatedPedalSet::Faults faults;
    faults.noEcho = true;
    pedals->setFaults(faults);
    pedals->clearExchanges();
    clickApply();
    // The echo is tried six times at most, with a settings read for each try.
    EXPECT_EQ(count('O'), 6);
    EXPECT_EQ(count('S', feature::kCmdSession, feature::kSessionOpen), 6);  // six settings reads
    EXPECT_EQ(texts(), (std::vector<std::string>{"Failed to write calibration!"}));
    EXPECT_EQ(f.window.boxes()[0].icon, MessageIcon::None);
    EXPECT_TRUE(view->settings.settingsApplied);  // "Applied!" anyway
    f.window.runFor(20);
    EXPECT_EQ(view->drawnButtonLook[3], 0);
}

TEST_F(Applying, NoOutputReport) {
    pedals->setCaps({64, 0, 64});
    connect();
    editClutchBeginning();
    pedals->clearExchanges();
    clickApply();
    EXPECT_EQ(count('O'), 0);
    EXPECT_TRUE(f.window.boxes().empty());
    EXPECT_FALSE(view->settings.settingsApplied);
    // An exact match, where a value read back from the set is allowed to differ a little, shows
    // that the edit was left alone.
    EXPECT_EQ(view->settings.deadZone[1], 90 * 256);  // no settings read followed
}

TEST_F(Applying, ShortOutputReportSkipsTheEcho) {
    // The clutch end goes to bytes 21 and 22 and the gas end to 25 and 26, so 20 bytes cannot
    // carry the settings.
    pedals->setCaps({64, 20, 64});
    connect();
    editClutchBeginning();
    pedals->clearExchanges();
    clickApply();
    EXPECT_EQ(count('O'), 0);
    EXPECT_FALSE(view->settings.settingsApplied);
}

TEST_F(Applying, ResetToFactory) {
    pedals->setCalibrationId(1);
    pedals->setManufacturingByte(0x22);
    connect();
    ASSERT_FALSE(view->onFactoryCalibration);
    click(690, 195);
    EXPECT_TRUE(f.window.boxes().empty());
    EXPECT_EQ(pedals->calibrationId(), 0);
    // From 0x22 the reset leads to 0x62, whereas an apply leads from 0x12 to 0x22.
    EXPECT_EQ(pedals->manufacturingByte(), 0x62);
    EXPECT_TRUE(view->onFactoryCalibration);
    EXPECT_NE(f.dlg->m_applyTime, 0u);
}

TEST_F(Applying, ResetToFactoryThatDoesNotTake) {
    pedals->setCalibrationId(1);
    connect();
    SimulatedPedalSet::Faults faults;
    faults.idSwitchIgnored = true;
    pedals->setFaults(faults);
    click(690, 195);
    EXPECT_EQ(texts(), (std::vector<std::string>{"ERROR: Failed to set back Calibration ID to Factory Settings."}));
    EXPECT_EQ(pedals->manufacturingByte(), 0x12);
    EXPECT_NE(f.dlg->m_applyTime, 0u);
}

TEST_F(Applying, Gates) {
    connect();
    editClutchBeginning();
    pedals->clearExchanges();
    // Release after a drag that started on a handle, over Apply: only the drag ends.
    f.window.mouseMove(290, 200, false);
    f.window.leftDown(290, 200);
    f.window.mouseMove(300, 150, true);
    f.window.leftUp(690, 345);
    // Press on Apply, release over the factory button.
    f.window.mouseMove(690, 345, false);
    f.window.runFor(20);
    f.window.leftDown(690, 345);
    f.window.leftUp(690, 195);
    EXPECT_EQ(f.dlg->m_pressedButton, -1);
    EXPECT_EQ(count('S', feature::kCmdWriteBlock), 0);
    // Release over Apply that the last frame drew disabled.
    view->settings.settingsChanged = false;
    f.window.leftDown(690, 345);
    // The pressed button and its state are forced by hand, so that the look drawn in the last
    // frame is all that can refuse the release. The state is forced again below because drawing a
    // frame may update it.
    f.dlg->m_pressedButton = 3;
    f.dlg->m_buttonStates[2] = 2;
    f.window.runFor(20);
    EXPECT_EQ(view->drawnButtonLook[3], 0);
    f.dlg->m_buttonStates[2] = 2;
    f.window.leftUp(690, 345);
    EXPECT_EQ(f.dlg->m_pressedButton, 3);
    EXPECT_EQ(count('S', feature::kCmdWriteBlock), 0);
    EXPECT_TRUE(f.window.boxes().empty());
}

TEST_F(Applying, UnplugInTheMiddleOfAnApply) {
    connect();
    for (int n : {1, 3, 6}) {
        // A different height each round makes every edit a real change from the one before.
        editClutchBeginning(200 - n);
        SimulatedPedalSet::Faults faults;
        faults.unplugAfter = n;
        pedals->setFaults(faults);
        f.dlg->m_applyTime = 0;
        clickApply();
        EXPECT_FALSE(f.window.boxes().empty()) << n;  // an error, never a silent success
        // The faults go first, so that the reconnect's own transfers run without an unplug
        // countdown.
        pedals->setFaults({});
        pedals->setPlugged(true);
        f.window.postDeviceChange();
        f.window.runFor(1500);
        ASSERT_TRUE(f.dlg->m_connected) << n;
    }
}

}  // namespace
}  // namespace zentrove

// The settings editor: key steps, the brake-force rule, the pointer's hover, grab and drag,
// hints, cursors and press tracking.
#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace zentrove {
namespace {

TEST(KeySteps, FromAThousand) {
    struct Case {
        SettingIndex s;
        double step;
        bool vertical;
        std::int32_t from, to;
        bool result;
    };
    const Case cases[] = {
        {1, 1, true, 1000, 1065, true},     {0, 1, true, 1000, 934, true},     // Up
        {1, 10, true, 1000, 1655, true},    {0, 10, true, 1000, 344, true},    // Page Up
        {1, -1, true, 1000, 934, true},     {0, -1, true, 1000, 1065, true},   // Down
        {1, -10, true, 1000, 344, true},    {0, -10, true, 1000, 1655, true},  // Page Down
        // Near the top the keys keep the pair limit, as the drag does: the other entry of the
        // axis is 80 (end) or 120 (beginning), so 65536 - 165 - 80 = 65291 and 65251.
        {1, -1, true, 0, 0, false},         {1, 1, true, 65500, 65291, true},  {0, 1, true, 65500, 65251, true},
        {3, -1, false, 1000, 1000, false},  {3, 1, false, 1000, 1000, false},  // Left/Right on a dead zone
    };
    for (const Case& c : cases) {
        CalibrationSettings s;
        s.deadZone[static_cast<std::size_t>(c.s)] = c.from;
        EXPECT_EQ(s.adjustSelected(c.s, c.step, c.vertical, 65536), c.result) << c.s << " " << c.step;
        EXPECT_EQ(s.deadZone[static_cast<std::size_t>(c.s)], c.to) << c.s << " " << c.step;
    }
}

TEST(KeySteps, KeepThePairLimitAndWhatTheSetHolds) {
    CalibrationSettings s;
    s.deadZone[0] = 3 * 65535 / 100;  // clutch end 3 %
    s.deadZone[1] = 60000;
    for (int i = 0; i < 10; ++i) s.adjustSelected(1, 10, true, 65536);  // Page Up past 100 %
    EXPECT_EQ(s.deadZone[1], 65536 - 165 - s.deadZone[0]);
    // With a set's limit installed, no further than it.
    s.setLimit = [](const std::array<std::int32_t, 6>&, SettingIndex) { return 50000; };
    s.adjustSelected(1, 1, true, 65536);
    EXPECT_EQ(s.deadZone[1], 50000);
    s.adjustSelected(0, -10, true, 65536);  // the end too
    EXPECT_LE(s.deadZone[0], 50000);
}

TEST(KeySteps, BrakeForceAndNoSelection) {
    CalibrationSettings s;
    s.brakeForce = 95;
    EXPECT_FALSE(s.adjustSelected(kBrakeForceSetting, 1, true, 65536));  // Up/Down act on dead zones only
    EXPECT_TRUE(s.adjustSelected(kBrakeForceSetting, 10, true, 65536));  // Page Up
    EXPECT_EQ(s.brakeForce, 100);
    s.adjustSelected(kBrakeForceSetting, -10, true, 65536);
    EXPECT_EQ(s.brakeForce, 90);

    CalibrationSettings zero;
    EXPECT_FALSE(zero.adjustSelected(kBrakeForceSetting, -1, false, 65536));  // Left on 0: no change ...
    EXPECT_TRUE(zero.brakeForceEdited);                                // ... but edited
    EXPECT_EQ(zero.syncBrakeForce(40, false), 0);                      // the device's value not taken
    EXPECT_EQ(zero.syncBrakeForce(40, true), 40);                      // until it changes
    EXPECT_FALSE(zero.brakeForceEdited);

    CalibrationSettings none;
    EXPECT_FALSE(none.adjustSelected(kNoSetting, 1, true, 65536));
    none.settingsChanged = true;
    EXPECT_TRUE(none.adjustSelected(kNoSetting, 1, true, 65536));  // returns the flag as it is
    EXPECT_FALSE(none.adjustSelected(kNoSetting, 1, false, 65536));
}

// The dialog connected to the simulated set, settled, with the pointer helpers of a user.
struct Editing : ::testing::Test {
    test::DialogFixture f;
    std::shared_ptr<SimulatedPedalSet> pedals;
    CalibrationView* view = nullptr;
    void SetUp() override {
        pedals = f.plugPedals();
        ASSERT_TRUE(f.connect());
        view = &f.view();
    }
    // Pressed and moved; the button stays down.
    void drag(int x0, int y0, int x1, int y1) { f.press(x0, y0, x1, y1); }
};

TEST_F(Editing, ClutchEndHandleFollowsThePointerUnderThePairLimit) {
    const auto setLimit = view->settings.setLimit;
    ASSERT_TRUE(setLimit);               // installed by the settings read
    view->settings.setLimit = nullptr;  // first the pair limit alone
    view->settings.deadZone[0] = 0;
    view->settings.deadZone[1] = 0;
    drag(290, 35, 290, 100);
    EXPECT_EQ(view->movingDZIndex, 0);
    EXPECT_EQ(view->selectedDZIndex, 0);
    EXPECT_EQ(view->settings.deadZone[0], (100 - 35) * 256);
    f.window.mouseMove(290, 291, true);
    EXPECT_EQ(view->settings.deadZone[0], 65371);
    f.window.mouseMove(290, 350, true);
    EXPECT_EQ(view->settings.deadZone[0], 65371);
    f.window.leftUp(290, 350);
    EXPECT_EQ(view->movingDZIndex, kNoSetting);
    EXPECT_EQ(view->settings.deadZone[0], 65371);  // kept

    view->settings.deadZone[0] = 0;
    view->settings.deadZone[1] = 65535;  // read from a set: the limit is negative
    drag(290, 35, 290, 200);
    EXPECT_EQ(view->settings.deadZone[0], 0);
    f.window.leftUp(290, 200);

    // The simulated set's clutch spans 33000 raw units, and the settings read overflows past
    // 32768 of them: the drag stops where the set can still hold the value.
    view->settings.setLimit = setLimit;
    view->settings.deadZone[0] = 0;
    view->settings.deadZone[1] = 0;
    drag(290, 35, 290, 291);
    EXPECT_EQ(view->settings.deadZone[0], 65074);
}

TEST_F(Editing, ThumbDragAndLeavingTheZoneRestores) {
    view->settings.brakeForceEdited = true;
    view->settings.brakeForce = 50;  // thumb x 433..436
    const auto before = view->settings.deadZone;
    drag(434, 355, 268, 355);
    EXPECT_EQ(view->movingDZIndex, kBrakeForceSetting);
    EXPECT_EQ(view->settings.brakeForce, 0);
    f.window.mouseMove(602, 360, true);
    EXPECT_EQ(view->settings.brakeForce, 100);
    view->settings.deadZone[4] = 12345;  // anything changed meanwhile goes back too
    f.window.mouseMove(602, 317, true);  // above the zone
    EXPECT_EQ(view->movingDZIndex, kNoSetting);
    EXPECT_EQ(view->settings.brakeForce, 50);
    EXPECT_EQ(view->settings.deadZone, before);
    EXPECT_TRUE(view->settings.settingsChanged);
}

TEST_F(Editing, PressesAndTheUndrawnBrakeEndHandle) {
    view->settings.deadZone = {0, 0, 0, 0, 0, 0};
    view->selectedDZIndex = 5;
    f.window.leftDown(100, 100);  // empty space: snapshot, no selection change
    f.window.leftUp(100, 100);
    EXPECT_EQ(view->selectedDZIndex, 5);
    // Brake column top: index 2 is grabbed although it is not drawn, and never hovered.
    f.window.mouseMove(410, 35, false);
    EXPECT_EQ(view->hoverDZIndex, kNoSetting);
    drag(410, 35, 410, 60);
    EXPECT_EQ(view->movingDZIndex, 2);
    EXPECT_EQ(view->settings.deadZone[2], 25 * 256);
    EXPECT_EQ(view->settings.deadZone[3], 0);
    f.window.leftUp(410, 60);
}

TEST_F(Editing, HintArmsShowsAndFlipsAtTheEdges) {
    view->settings.deadZone[1] = 0;
    f.window.mouseMove(290, 290, false);  // hovers the clutch's beginning handle
    EXPECT_EQ(view->hoverDZIndex, 1);
    EXPECT_EQ(f.window.cursor(), CursorShape::SizeNS);
    f.window.mouseMove(291, 290, false);  // the move after the hover arms the hint
    const std::uint32_t armed = view->hintStartTime;
    ASSERT_NE(armed, 0u);
    EXPECT_EQ(view->hintKind, 2);
    EXPECT_EQ(view->hintX, 301);
    EXPECT_EQ(view->hintY, 302);
    f.window.mouseMove(500, 319, false);
    EXPECT_EQ(view->hintX, 250);
    EXPECT_EQ(view->hintY, 265);

    // Shown in the first frame at or after T + 500 ms.
    test::DialogFixture g;
    auto p2 = g.plugPedals();
    g.start();
    g.window.runFor(2000);
    g.view().settings.deadZone[1] = 0;
    g.window.mouseMove(290, 290, false);
    g.window.mouseMove(290, 290, false);
    const std::uint32_t t = g.view().hintStartTime;
    g.window.runFor(480);
    EXPECT_NE(g.window.lastFrame().at(g.view().hintX, g.view().hintY), rgb(96, 96, 96));
    g.window.runFor(40);
    ASSERT_GE(g.clock.now() - t, 500u);
    EXPECT_EQ(g.window.lastFrame().at(g.view().hintX, g.view().hintY), rgb(96, 96, 96));
    // Dropped during a drag.
    g.window.leftDown(290, 290);
    g.window.mouseMove(290, 280, true);
    g.window.runFor(20);
    EXPECT_EQ(g.view().hintKind, 0);
}

TEST_F(Editing, CursorsAndPressTracking) {
    // A set on its user calibration: the factory button enabled.
    pedals->setBlock(feature::kAddrUserBlock, SimulatedPedalSet::factoryCalibration());
    pedals->setCalibrationId(feature::kUserCalibration);
    f.window.postDeviceChange();
    f.window.runFor(1500);
    ASSERT_FALSE(f.shown().onFactoryCalibration);
    view->settings.brakeForce = 50;
    view->settings.brakeForceEdited = true;
    f.window.mouseMove(434, 355, false);
    EXPECT_EQ(f.window.cursor(), CursorShape::SizeWE);
    f.window.mouseMove(100, 100, false);  // empty space: the arrow comes back
    EXPECT_EQ(f.window.cursor(), CursorShape::Arrow);
    view->settings.settingsChanged = true;
    f.window.mouseMove(690, 345, false);
    EXPECT_EQ(f.window.cursor(), CursorShape::Hand);
    f.window.mouseMove(690, 300, false);
    EXPECT_EQ(f.window.cursor(), CursorShape::Arrow);
    f.window.mouseMove(690, 345, false);
    EXPECT_EQ(f.buttonStates()[2], 2);
    f.window.runFor(20);
    EXPECT_EQ(f.pressedButton(), -1);
    f.window.leftDown(690, 345);
    EXPECT_EQ(f.pressedButton(), 3);
    EXPECT_EQ(f.buttonStates()[2], 3);
    f.window.mouseMove(690, 190, true);  // onto the factory button, held
    EXPECT_EQ(f.pressedButton(), -2);
    f.window.runFor(20);
    EXPECT_EQ(f.looks().factory, 1);  // state 3, but the press began elsewhere
    f.window.mouseMove(690, 345, true);      // back: not re-armed
    EXPECT_EQ(f.pressedButton(), -2);
    f.window.mouseMove(690, 345, false);
    EXPECT_EQ(f.pressedButton(), -1);
}

TEST_F(Editing, KeysStepTheSelectionAndRefreshTheHover) {
    view->settings.deadZone[1] = 1000;
    drag(290, 287, 290, 287);  // grab and select the clutch beginning without moving it
    f.window.leftUp(290, 287);
    const std::int32_t v = view->settings.deadZone[1];
    f.window.keyDown(VK_UP);
    EXPECT_EQ(view->settings.deadZone[1], v + 65);
    f.window.keyDown(VK_LEFT);  // not for a dead zone
    EXPECT_EQ(view->settings.deadZone[1], v + 65);
    EXPECT_EQ(f.buttonStates()[2], 1);  // Apply enabled by the refresh
}

TEST_F(Editing, ADraggedHandleIsDrawnAtItsNewPlaceAndEnablesApply) {
    view->settings.deadZone[5] = 0;
    f.window.runFor(20);
    EXPECT_EQ(f.window.lastFrame().at(629, 340), rgb(72, 72, 72));  // Apply disabled: outline 72
    EXPECT_EQ(f.looks().apply, 0);
    drag(550, 290, 550, 200);
    EXPECT_EQ(f.window.cursor(), CursorShape::SizeNS);
    f.window.leftUp(550, 200);
    f.window.mouseMove(100, 100, false);
    view->selectedDZIndex = kNoSetting;  // drawn with the idle pen
    f.window.runFor(20);
    const Raster& frame = f.window.lastFrame();
    EXPECT_EQ(view->settings.deadZone[5], (290 - 200) * 256);  // four units of 64 per row
    const int y = 200;
    EXPECT_EQ(frame.at(534, y), rgb(160, 112, 32));  // gas beginning handle line from L - 6
    EXPECT_NE(frame.at(534, 290), rgb(160, 112, 32));
    EXPECT_EQ(f.looks().apply, 1);
    EXPECT_EQ(frame.at(629, 340), rgb(160, 160, 160));
}

}  // namespace
}  // namespace zentrove

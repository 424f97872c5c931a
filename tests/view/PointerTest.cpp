// The pointer on the screen of the connected dialog: hover, grab and drag of the handles and
// the slider, hints, cursors and press tracking.
#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace zentrove {
namespace {

// The dialog connected to the simulated set, settled, with the pointer helpers of a user.
struct Editing : ::testing::Test {
    test::DialogFixture f;
    std::shared_ptr<SimulatedPedalSet> pedals;
    Editor* editor = nullptr;
    void SetUp() override {
        pedals = f.plugPedals();
        ASSERT_TRUE(f.connect());
        editor = &f.editor();
    }
    // Pressed and moved; the button stays down.
    void drag(int x0, int y0, int x1, int y1) { f.press(x0, y0, x1, y1); }
    const CalibrationSettings& settings() const { return editor->settings(); }
    // A dead zone on the screen as the test needs it, the edit flag as it was.
    void setDeadZone(DeadZone z, std::int32_t value) {
        DeadZones deadZone = settings().values.deadZones;
        deadZone[z] = value;
        editor->setDeadZones(deadZone, settings().settingsChanged);
    }
    // A brake force the user set, the edit flag as it was.
    void setBrakeForce(std::int32_t force) {
        const bool changed = settings().settingsChanged;
        editor->putEdit({settings().values.deadZones, force});
        editor->setDeadZones(settings().values.deadZones, changed);
    }
};

TEST_F(Editing, ClutchEndHandleFollowsThePointerUnderThePairLimit) {
    const auto setLimit = settings().setLimit;
    ASSERT_TRUE(setLimit);                           // installed by the settings read
    editor->takeFromSet(settings().values.deadZones, nullptr);  // first the pair limit alone
    setDeadZone(DeadZone::ClutchEnd, 0);
    setDeadZone(DeadZone::ClutchBeginning, 0);
    drag(290, 35, 290, 100);
    EXPECT_EQ(editor->moving(), Setting::ClutchEnd);
    EXPECT_EQ(editor->selected(), Setting::ClutchEnd);
    EXPECT_EQ(settings().values.deadZones[DeadZone::ClutchEnd], (100 - 35) * 256);
    f.window.mouseMove(290, 291, true);
    EXPECT_EQ(settings().values.deadZones[DeadZone::ClutchEnd], 65371);
    f.window.mouseMove(290, 350, true);
    EXPECT_EQ(settings().values.deadZones[DeadZone::ClutchEnd], 65371);
    f.window.leftUp(290, 350);
    EXPECT_EQ(editor->moving(), Setting::None);
    EXPECT_EQ(settings().values.deadZones[DeadZone::ClutchEnd], 65371);  // kept

    setDeadZone(DeadZone::ClutchEnd, 0);
    setDeadZone(DeadZone::ClutchBeginning, 65535);  // read from a set: the limit is negative
    drag(290, 35, 290, 200);
    EXPECT_EQ(settings().values.deadZones[DeadZone::ClutchEnd], 0);
    f.window.leftUp(290, 200);

    // The simulated set's clutch spans 33000 raw units, and the settings read overflows past
    // 32768 of them: the drag stops where the set can still hold the value.
    editor->takeFromSet(settings().values.deadZones, setLimit);
    setDeadZone(DeadZone::ClutchEnd, 0);
    setDeadZone(DeadZone::ClutchBeginning, 0);
    drag(290, 35, 290, 291);
    EXPECT_EQ(settings().values.deadZones[DeadZone::ClutchEnd], 65074);
}

TEST_F(Editing, ThumbDragAndLeavingTheZoneRestores) {
    setBrakeForce(50);  // thumb x 433..436
    const auto before = settings().values.deadZones;
    drag(434, 355, 268, 355);
    EXPECT_EQ(editor->moving(), Setting::BrakeForce);
    EXPECT_EQ(settings().values.brakeForce, 0);
    f.window.mouseMove(602, 360, true);
    EXPECT_EQ(settings().values.brakeForce, 100);
    setDeadZone(DeadZone::GasEnd, 12345);  // anything changed meanwhile goes back too
    f.window.mouseMove(602, 317, true);  // above the zone
    EXPECT_EQ(editor->moving(), Setting::None);
    EXPECT_EQ(settings().values.brakeForce, 50);
    EXPECT_EQ(settings().values.deadZones, before);
    EXPECT_TRUE(settings().settingsChanged);
}

TEST_F(Editing, PressesAndTheUndrawnBrakeEndHandle) {
    editor->setDeadZones({}, false);
    editor->select(Setting::GasBeginning);
    f.window.leftDown(100, 100);  // empty space: snapshot, no selection change
    f.window.leftUp(100, 100);
    EXPECT_EQ(editor->selected(), Setting::GasBeginning);
    // Brake column top: index 2 is grabbed although it is not drawn, and never hovered.
    f.window.mouseMove(410, 35, false);
    EXPECT_EQ(editor->hovered(), Setting::None);
    drag(410, 35, 410, 60);
    EXPECT_EQ(editor->moving(), Setting::BrakeEnd);
    EXPECT_EQ(settings().values.deadZones[DeadZone::BrakeEnd], 25 * 256);
    EXPECT_EQ(settings().values.deadZones[DeadZone::BrakeBeginning], 0);
    f.window.leftUp(410, 60);
}

TEST_F(Editing, HintArmsShowsAndFlipsAtTheEdges) {
    setDeadZone(DeadZone::ClutchBeginning, 0);
    f.window.mouseMove(290, 290, false);  // hovers the clutch's beginning handle
    EXPECT_EQ(editor->hovered(), Setting::ClutchBeginning);
    EXPECT_EQ(f.window.cursor(), CursorShape::SizeNS);
    f.window.mouseMove(291, 290, false);  // the move after the hover arms the hint
    const std::uint32_t armed = editor->hint().startTime;
    ASSERT_NE(armed, 0u);
    EXPECT_EQ(editor->hint().kind, kBeginningHint);
    EXPECT_EQ(editor->hint().x, 301);
    EXPECT_EQ(editor->hint().y, 302);
    f.window.mouseMove(500, 319, false);
    EXPECT_EQ(editor->hint().x, 250);
    EXPECT_EQ(editor->hint().y, 265);

    // Shown in the first frame at or after T + 500 ms.
    test::DialogFixture g;
    auto p2 = g.plugPedals();
    g.start();
    g.window.runFor(2000);
    DeadZones withoutBeginning = g.editor().settings().values.deadZones;
    withoutBeginning[DeadZone::ClutchBeginning] = 0;
    g.editor().setDeadZones(withoutBeginning, false);
    g.window.mouseMove(290, 290, false);
    g.window.mouseMove(290, 290, false);
    const Hint& hint = g.editor().hint();
    const std::uint32_t t = hint.startTime;
    g.window.runFor(480);
    EXPECT_NE(g.window.lastFrame().at(hint.x, hint.y), rgb(96, 96, 96));
    g.window.runFor(40);
    ASSERT_GE(g.clock.now() - t, 500u);
    EXPECT_EQ(g.window.lastFrame().at(hint.x, hint.y), rgb(96, 96, 96));
    // Dropped during a drag.
    g.window.leftDown(290, 290);
    g.window.mouseMove(290, 280, true);
    g.window.runFor(20);
    EXPECT_EQ(g.editor().hint().kind, kNoHint);
}

TEST_F(Editing, CursorsAndPressTracking) {
    // A set on its user calibration: the factory button enabled.
    pedals->setBlock(feature::kAddrUserBlock, SimulatedPedalSet::factoryCalibration());
    pedals->setCalibrationId(feature::kUserCalibration);
    f.window.postDeviceChange();
    f.window.runFor(1500);
    ASSERT_FALSE(f.shown().onFactoryCalibration);
    setBrakeForce(50);
    f.window.mouseMove(434, 355, false);
    EXPECT_EQ(f.window.cursor(), CursorShape::SizeWE);
    f.window.mouseMove(100, 100, false);  // empty space: the arrow comes back
    EXPECT_EQ(f.window.cursor(), CursorShape::Arrow);
    editor->setDeadZones(settings().values.deadZones, true);
    f.window.mouseMove(test::kApplyButton.x, test::kApplyButton.y, false);
    EXPECT_EQ(f.window.cursor(), CursorShape::Hand);
    f.window.mouseMove(690, 300, false);
    EXPECT_EQ(f.window.cursor(), CursorShape::Arrow);
    f.window.mouseMove(test::kApplyButton.x, test::kApplyButton.y, false);
    EXPECT_EQ(f.buttonStates().apply, 2);
    f.window.runFor(20);
    EXPECT_EQ(f.pressedButton(), -1);
    f.window.leftDown(test::kApplyButton.x, test::kApplyButton.y);
    EXPECT_EQ(f.pressedButton(), layout::kPressApply);
    EXPECT_EQ(f.buttonStates().apply, 3);
    f.window.mouseMove(690, 190, true);  // onto the factory button, held
    EXPECT_EQ(f.pressedButton(), -2);
    f.window.runFor(20);
    EXPECT_EQ(f.looks().factory, 1);  // state 3, but the press began elsewhere
    f.window.mouseMove(test::kApplyButton.x, test::kApplyButton.y, true);      // back: not re-armed
    EXPECT_EQ(f.pressedButton(), -2);
    f.window.mouseMove(test::kApplyButton.x, test::kApplyButton.y, false);
    EXPECT_EQ(f.pressedButton(), -1);
}

TEST_F(Editing, KeysStepTheSelectionAndRefreshTheHover) {
    setDeadZone(DeadZone::ClutchBeginning, 1000);
    drag(290, 287, 290, 287);  // grab and select the clutch beginning without moving it
    f.window.leftUp(290, 287);
    const std::int32_t v = settings().values.deadZones[DeadZone::ClutchBeginning];
    f.window.keyDown(kKeyUp);
    EXPECT_EQ(settings().values.deadZones[DeadZone::ClutchBeginning], v + 65);
    f.window.keyDown(kKeyLeft);  // not for a dead zone
    EXPECT_EQ(settings().values.deadZones[DeadZone::ClutchBeginning], v + 65);
    EXPECT_EQ(f.buttonStates().apply, 1);  // Apply enabled by the refresh
}

TEST_F(Editing, ADraggedHandleIsDrawnAtItsNewPlaceAndEnablesApply) {
    setDeadZone(DeadZone::GasBeginning, 0);
    f.window.runFor(20);
    EXPECT_EQ(f.window.lastFrame().at(629, 340), rgb(72, 72, 72));  // Apply disabled: outline 72
    EXPECT_EQ(f.looks().apply, 0);
    drag(550, 290, 550, 200);
    EXPECT_EQ(f.window.cursor(), CursorShape::SizeNS);
    f.window.leftUp(550, 200);
    f.window.mouseMove(100, 100, false);
    editor->select(Setting::None);  // drawn with the idle pen
    f.window.runFor(20);
    const Raster& frame = f.window.lastFrame();
    EXPECT_EQ(settings().values.deadZones[DeadZone::GasBeginning], (290 - 200) * 256);  // four units of 64 per row
    const int y = 200;
    EXPECT_EQ(frame.at(534, y), rgb(160, 112, 32));  // gas beginning handle line from L - 6
    EXPECT_NE(frame.at(534, 290), rgb(160, 112, 32));
    EXPECT_EQ(f.looks().apply, 1);
    EXPECT_EQ(frame.at(629, 340), rgb(160, 160, 160));
}

}  // namespace
}  // namespace zentrove

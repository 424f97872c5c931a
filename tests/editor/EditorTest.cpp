// The settings editor: key steps and the brake-force rule.
#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace zentrove {
namespace {

TEST(KeySteps, FromAThousand) {
    struct Case {
        DeadZone z;
        double step;
        bool vertical;
        std::int32_t from, to;
        bool result;
    };
    constexpr DeadZone kBeginning = DeadZone::ClutchBeginning, kEnd = DeadZone::ClutchEnd;
    const Case cases[] = {
        {kBeginning, 1, true, 1000, 1065, true},   {kEnd, 1, true, 1000, 934, true},    // Up
        {kBeginning, 10, true, 1000, 1655, true},  {kEnd, 10, true, 1000, 344, true},   // Page Up
        {kBeginning, -1, true, 1000, 934, true},   {kEnd, -1, true, 1000, 1065, true},  // Down
        {kBeginning, -10, true, 1000, 344, true},  {kEnd, -10, true, 1000, 1655, true}, // Page Down
        // Near the top the keys keep the pair limit, as the drag does: the other dead zone of the
        // pedal is 80 (end) or 120 (beginning), so 65536 - 165 - 80 = 65291 and 65251.
        {kBeginning, -1, true, 0, 0, false},
        {kBeginning, 1, true, 65500, 65291, true},
        {kEnd, 1, true, 65500, 65251, true},
        // Left/Right on a dead zone
        {DeadZone::BrakeBeginning, -1, false, 1000, 1000, false},
        {DeadZone::BrakeBeginning, 1, false, 1000, 1000, false},
    };
    for (const Case& c : cases) {
        CalibrationSettings s;
        s.values.deadZones[c.z] = c.from;
        const auto name = deadZoneName(c.z);
        EXPECT_EQ(s.adjustSelected(settingOf(c.z), c.step, c.vertical, 65536), c.result) << name << " " << c.step;
        EXPECT_EQ(s.values.deadZones[c.z], c.to) << name << " " << c.step;
    }
}

TEST(KeySteps, KeepThePairLimitAndWhatTheSetHolds) {
    CalibrationSettings s;
    DeadZones& d = s.values.deadZones;
    d[DeadZone::ClutchEnd] = 3 * 65535 / 100;  // 3 %
    d[DeadZone::ClutchBeginning] = 60000;
    for (int i = 0; i < 10; ++i) s.adjustSelected(Setting::ClutchBeginning, 10, true, 65536);  // Page Up past 100 %
    EXPECT_EQ(d[DeadZone::ClutchBeginning], 65536 - 165 - d[DeadZone::ClutchEnd]);
    // With a set's limit installed, no further than it.
    s.setLimit = [](const DeadZones&, DeadZone) { return 50000; };
    s.adjustSelected(Setting::ClutchBeginning, 1, true, 65536);
    EXPECT_EQ(d[DeadZone::ClutchBeginning], 50000);
    s.adjustSelected(Setting::ClutchEnd, -10, true, 65536);  // the end too
    EXPECT_LE(d[DeadZone::ClutchEnd], 50000);
}

TEST(KeySteps, BrakeForceAndNoSelection) {
    CalibrationSettings s;
    s.values.brakeForce = 95;
    EXPECT_FALSE(s.adjustSelected(Setting::BrakeForce, 1, true, 65536));  // Up/Down act on dead zones only
    EXPECT_TRUE(s.adjustSelected(Setting::BrakeForce, 10, true, 65536));  // Page Up
    EXPECT_EQ(s.values.brakeForce, 100);
    s.adjustSelected(Setting::BrakeForce, -10, true, 65536);
    EXPECT_EQ(s.values.brakeForce, 90);

    CalibrationSettings zero;
    EXPECT_FALSE(zero.adjustSelected(Setting::BrakeForce, -1, false, 65536));  // Left on 0: no change ...
    EXPECT_TRUE(zero.brakeForceEdited);                                // ... but edited
    EXPECT_EQ(zero.syncBrakeForce(40, false), 0);                      // the device's value not taken
    EXPECT_EQ(zero.syncBrakeForce(40, true), 40);                      // until it changes
    EXPECT_FALSE(zero.brakeForceEdited);

    CalibrationSettings none;
    EXPECT_FALSE(none.adjustSelected(Setting::None, 1, true, 65536));
    none.settingsChanged = true;
    EXPECT_TRUE(none.adjustSelected(Setting::None, 1, true, 65536));  // returns the flag as it is
    EXPECT_FALSE(none.adjustSelected(Setting::None, 1, false, 65536));
}

}  // namespace
}  // namespace zentrove

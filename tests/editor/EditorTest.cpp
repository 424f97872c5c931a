// The settings editor: key steps and the brake-force rule.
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
    s.setLimit = [](const DeadZones&, SettingIndex) { return 50000; };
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

}  // namespace
}  // namespace zentrove

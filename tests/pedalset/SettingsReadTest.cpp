// Deriving the axis limits and dead zones, and the exchange that reads the block in use.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/TestSupport.h"
#include "pedalset/SettingsRead.h"

namespace zentrove {
namespace {

using B = CalibrationBlock;

using test::workedExample;

TEST(DeriveSettings, WorkedExample) {
    const DerivedSettings d = deriveSettings(workedExample(), 2.0f);
    EXPECT_EQ(d.axisMin, (std::array<std::int32_t, 3>{500, 3362, 500}));
    EXPECT_EQ(d.axisMax, (std::array<std::int32_t, 3>{35767, 37767, 34767}));
    EXPECT_EQ(d.deadZones, (DeadZones{929, 3716, 3276, 573, 2294}));
}

TEST(DeriveSettings, BrakeBeginningPerMille) {
    for (auto [perMille, expect] : {std::pair{1000, 65535}, {500, 32767}, {50, 3276}, {0, 0}}) {
        CalibrationBlock b = workedExample();
        b.setU16(B::kBrakeBeginning, static_cast<std::uint16_t>(perMille));
        EXPECT_EQ(deriveSettings(b, 2.0f).deadZones[DeadZone::BrakeBeginning], expect) << perMille;
    }
}

TEST(DeriveSettings, DegenerateDeviceDataGivesDefinedValues) {
    // A block of zeros: every scale 0 (maximum 0), every span 0.
    const DerivedSettings zeros = deriveSettings(CalibrationBlock{}, 0.0f);
    EXPECT_EQ(zeros.axisMax, (std::array<std::int32_t, 3>{0, 0, 0}));
    EXPECT_EQ(zeros.deadZones, DeadZones{});

    // Factory brake scale 0 or NaN: the brake minimum without its beginning offset.
    for (float f : {0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        EXPECT_EQ(deriveSettings(workedExample(), f).axisMin[1], 5000);

    // NaN and tiny scales saturate instead of converting out of range.
    CalibrationBlock b = workedExample();
    b.setF32(B::kClutchScale, std::numeric_limits<float>::quiet_NaN());
    b.setF32(B::kGasScale, 1e-30f);
    b.setU16(B::kClutchEnd, 65535);  // the product wraps as in 32-bit arithmetic
    const DerivedSettings d = deriveSettings(b, 2.0f);
    EXPECT_EQ(d.axisMax[0], 0);
    EXPECT_EQ(d.axisMax[2], std::numeric_limits<std::int32_t>::max());
    EXPECT_GE(d.deadZones[DeadZone::GasEnd], 0);
    EXPECT_LE(d.deadZones[DeadZone::GasEnd], 65535);
}

using test::commandTrace;

TEST(ReadDeviceSettings, ExchangeOrderByCalibrationId) {
    struct Case {
        std::uint8_t id;
        bool onFactory;
        std::vector<std::string> trace;
        std::uint32_t pauseMs;
    };
    const Case cases[] = {
        {0, true, {"03 01", "04 0C", "get", "04 33", "get"}, 250},
        {1, false, {"03 01", "04 0C", "get", "04 40", "get", "04 67", "get"}, 350},
        {2, true, {"03 01", "04 0C", "get", "04 33", "get"}, 250},
    };
    for (const Case& c : cases) {
        test::DialogFixture f;
        auto pedals = f.plugPedals();
        f.start();
        f.window.runFor(800);  // connected; the settings read is due 20 ms later
        ASSERT_TRUE(f.connected());
        pedals->setCalibrationId(c.id);
        pedals->clearExchanges();
        const std::uint32_t slept = f.clock.totalSlept();
        f.window.runFor(20);
        EXPECT_EQ(commandTrace(*pedals), c.trace) << int(c.id);
        EXPECT_EQ(f.clock.totalSlept() - slept, c.pauseMs);
        EXPECT_EQ(f.shown().onFactoryCalibration, c.onFactory);
    }
}

TEST(ReadDeviceSettings, EndToEndFromTheSimulatedSet) {
    test::DialogFixture f;
    auto pedals = f.plugPedals();
    CalibrationBlock user = workedExample();
    user.setU8(B::kAxisFlags, 0x08);
    user.setF32(B::kBrakeScale, 2.0f);
    CalibrationBlock factory = SimulatedPedalSet::factoryCalibration();
    factory.setF32(B::kBrakeScale, 2.0f);  // the factory brake scale read at connect
    pedals->setBlock(0x0C, factory);
    pedals->setBlock(0x40, user);
    pedals->setCalibrationId(1);
    pedals->setFirmware(2, 7);
    f.start();
    f.window.runFor(2000);  // connect at 800 ms (400 ms of pauses), settings read 20 ms later
    EXPECT_EQ(f.session().block(), user);
    EXPECT_FALSE(f.shown().onFactoryCalibration);
    EXPECT_EQ(f.session().limits().axisMin, (std::array<std::int32_t, 3>{500, 3362, 500}));
    EXPECT_EQ(f.session().limits().axisMax, (std::array<std::int32_t, 3>{35767, 37767, 34767}));
    EXPECT_EQ(f.editor().settings().values.deadZones, (DeadZones{929, 3716, 3276, 573, 2294}));
    EXPECT_EQ(f.shown().facts.firmwareText(), "Firmware: v2.07");
    EXPECT_EQ(f.shown().facts.serialText(), "S/N: 19-38-12345-678901-8");
}

}  // namespace
}  // namespace zentrove

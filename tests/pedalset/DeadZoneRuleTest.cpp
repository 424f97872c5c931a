// What a pair of dead zones may be and what the set holds of them: a property over generated
// blocks at and around every limit, the values that wrapped or overflowed, and blocks that make
// no sense to write.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "pedalset/Apply.h"
#include "pedalset/DeadZoneRule.h"
#include "pedalset/SettingsRead.h"
#include "simulator/SimulatedPedalSet.h"
#include "support/TestSupport.h"

namespace zentrove {
namespace {

using B = CalibrationBlock;

SetLimits limitsOf(const CalibrationBlock& block, float fbs) {
    const DerivedSettings d = deriveSettings(block, fbs);
    return {d.axisMin, d.axisMax, fbs};
}

// What the set reports after an apply of `deadZone`, computed here apart from the rule.
DerivedSettings applied(const CalibrationBlock& held, const DeadZones& deadZone, const SetLimits& l) {
    CalibrationBlock b = held;
    rebuildCalibrationBlock(b, deadZone, 50, l.axisMin, l.axisMax, l.factoryBrakeScale);
    return deriveSettings(b, l.factoryBrakeScale);
}

TEST(DeadZoneRule, EveryAllowedValueReadsBackAsAskedAndNoOtherIsWritten) {
    std::mt19937 rng(18);
    for (int n = 0; n < 400; ++n) {
        float fbs = 0;
        const CalibrationBlock held = test::generatedBlock(rng, fbs);
        const SetLimits l = limitsOf(held, fbs);
        const auto asRead = deriveSettings(held, fbs).deadZone;
        // A set may hold a pair over the limit (another tool wrote it): its own values still go back.
        const bool overLimit = asRead[0] + asRead[1] > kPairLimit || asRead[3] > kPairLimit || asRead[4] + asRead[5] > kPairLimit;
        ASSERT_FALSE(firstNotHeld(held, asRead, 50, l)) << n;
        if (overLimit) continue;
        for (const std::size_t i : {0u, 1u, 3u, 4u, 5u}) {
            const std::int32_t largest = largestAllowed(held, asRead, i, l);
            const std::int32_t other = asRead[i % 2 == 0 ? i + 1 : i - 1];
            ASSERT_LE(largest + other, kPairLimit) << n;
            const std::int32_t random = std::uniform_int_distribution<std::int32_t>(0, largest)(rng);
            for (const std::int32_t v : {0, 1, random, largest - 1, largest, largest + 1, largest + 2, kPairLimit - other,
                                         kPairLimit - other + 1, 32768, 65074, 65075, 65371, 65535}) {
                if (v < 0 || v > 65535) continue;
                auto dz = asRead;
                dz[i] = v;
                const auto notHeld = firstNotHeld(held, dz, 50, l);
                if (v <= largest) {
                    ASSERT_FALSE(notHeld) << n << " entry " << i << " value " << v << " largest " << largest;
                    // Independently: the same limits, and the value less than one raw unit away.
                    const DerivedSettings d = applied(held, dz, l);
                    ASSERT_EQ(d.axisMin, l.axisMin) << n;
                    ASSERT_EQ(d.axisMax, l.axisMax) << n;
                    const double unit = i == 3 ? 65.535 : 65535.0 / (l.axisMax[i / 2] - l.axisMin[i / 2]);
                    ASSERT_LT(std::abs(d.deadZone[i] - v), std::max(unit, 1.0)) << n << " entry " << i << " value " << v;
                    // The pair as held, after the set's rounding, keeps the limit too.
                    if (i != 3) {
                        ASSERT_LE(d.deadZone[i] + d.deadZone[i ^ 1], kPairLimit) << n << " entry " << i << " value " << v;
                    }
                } else {
                    ASSERT_TRUE(notHeld) << n << " entry " << i << " value " << v << " largest " << largest;
                    // The value blamed is of this pair, and its nearest allowed value is one the set holds.
                    ASSERT_EQ(notHeld->index / 2, i / 2) << n;
                    if (notHeld->index == i) {
                        EXPECT_EQ(notHeld->nearest, largest) << n;
                    }
                    dz[notHeld->index] = notHeld->nearest;
                    ASSERT_FALSE(firstNotHeld(held, dz, 50, l)) << n;
                }
            }
        }
    }
}

TEST(DeadZoneRule, TheDemoSetsClutchWhereTheReadOverflowsAndPairsOverTheLimit) {
    const CalibrationBlock factory = SimulatedPedalSet::factoryCalibration();
    const SetLimits l = limitsOf(factory, 65535.0f / 37000.0f);
    ASSERT_EQ(l.axisMax[0] - l.axisMin[0], 33000);
    struct Case {
        std::int32_t beginning, end;
        std::size_t index;
        std::int32_t readsBackAs, nearest;
    };
    // 32768 raw units are the most the read's 32-bit product carries: 65074 of 65535 here.
    const Case cases[] = {
        {65371, 0, 1, 758, 65074},
        {65075, 0, 1, 462, 65074},
        {65535, 0, 1, 923, 65074},
        {40000, 40000, 1, -1, kPairLimit - 40000},
        {100, 65535, 0, -1, 65074},
    };
    for (const Case& c : cases) {
        DeadZones dz{c.end, c.beginning, 0, 0, 0, 0};
        const auto bad = firstNotHeld(factory, dz, 50, l);
        ASSERT_TRUE(bad) << c.beginning;
        EXPECT_EQ(bad->index, c.index) << c.beginning;
        EXPECT_EQ(bad->asked, c.index == 1 ? c.beginning : c.end);
        if (c.readsBackAs >= 0) {
            EXPECT_EQ(bad->readsBackAs, c.readsBackAs) << c.beginning;
        }
        EXPECT_EQ(bad->nearest, c.nearest) << c.beginning;
    }
    EXPECT_EQ(largestAllowed(factory, {0, 0, 0, 0, 0, 0}, 1, l), 65074);
    EXPECT_FALSE(firstNotHeld(factory, {0, 65074, 0, 0, 0, 0}, 50, l));
}

TEST(DeadZoneRule, APairIsJudgedOnWhatTheSetWillHoldAndTheSetsOwnValuesAlwaysGoBack) {
    const CalibrationBlock factory = SimulatedPedalSet::factoryCalibration();
    const float fbs = 65535.0f / 37000.0f;
    const SetLimits l = limitsOf(factory, fbs);
    // Within the limit as asked (65371), over it as held: the set rounds both up a unit.
    const DeadZones asked{32603, 32768, 0, 0, 0, 0};
    ASSERT_EQ(asked[0] + asked[1], kPairLimit);
    const DeadZones roundedUp = heldAs(factory, asked, l);
    ASSERT_GT(roundedUp[0] + roundedUp[1], kPairLimit);
    const auto bad = firstNotHeld(factory, asked, 50, l);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->index, kClutchBeginning);
    DeadZones fixed = asked;
    fixed[bad->index] = bad->nearest;
    EXPECT_FALSE(firstNotHeld(factory, fixed, 50, l));
    const DeadZones held = heldAs(factory, fixed, l);
    EXPECT_LE(held[0] + held[1], kPairLimit);
    EXPECT_EQ(largestAllowed(factory, asked, kClutchBeginning, l), bad->nearest);

    // A set that holds such a pair (another program wrote it) is not stuck: its own values, a
    // change of anything else, and its backup's block are all written; a new pair over the limit is not.
    CalibrationBlock stuck = factory;
    rebuildCalibrationBlock(stuck, asked, 50, l.axisMin, l.axisMax, fbs);
    const DeadZones own = deriveSettings(stuck, fbs).deadZone;
    ASSERT_EQ(own, roundedUp);
    struct Case {
        DeadZones deadZone;
        std::int32_t brakeForce;
        bool written;
    };
    const Case cases[] = {
        {own, 50, true},
        {own, 80, true},
        {{own[0], own[1], 0, 3000, 2000, 1000}, 50, true},
        {{own[0] - 1000, own[1], 0, 0, 0, 0}, 50, true},
        {{own[0] - 1, own[1], 0, 0, 0, 0}, 50, false},
        {{own[0], own[1] + 2, 0, 0, 0, 0}, 50, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!firstNotHeld(stuck, c.deadZone, c.brakeForce, l), c.written) << c.deadZone[0] << " " << c.deadZone[3];
    EXPECT_EQ(blockProblem(stuck, fbs), "");
}

TEST(DeadZoneRule, BlocksThatMakeNoSense) {
    const float fbs = 2.0f;
    const CalibrationBlock good = test::workedExample();
    EXPECT_EQ(blockProblem(good, fbs), "");
    auto with = [&](auto change) {
        CalibrationBlock b = good;
        change(b);
        return blockProblem(b, fbs);
    };
    CalibrationBlock ff;
    ff.bytes.fill(0xFF);
    struct Case {
        std::string problem, says;
    };
    const Case cases[] = {
        {blockProblem(CalibrationBlock{}, fbs), "scale is 0"},
        {blockProblem(ff, fbs), "scale is nan"},
        {with([](B& b) { b.setF32(B::kBrakeScale, std::numeric_limits<float>::infinity()); }), "brake scale is inf"},
        {with([](B& b) { b.setF32(B::kGasScale, -2.0f); }), "gas scale is -2"},
        {with([](B& b) { b.setU8(B::kBrakeForce, 255); }), "brake force is 255"},
        {with([](B& b) { b.setU16(B::kClutchBeginning, 1500); }), "clutch's travel does not derive"},
        {with([](B& b) { b.setU16(B::kClutchBeginning, 40000); b.setU16(B::kClutchMinimum, 40100); }),
         "clutch beginning dead zone"},
    };
    for (const Case& c : cases) EXPECT_NE(c.problem.find(c.says), std::string::npos) << c.problem;
}

}  // namespace
}  // namespace zentrove

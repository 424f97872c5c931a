// What a pair of dead zones may be and what the set holds of them: a property over generated
// blocks at and around every limit, the values that wrapped or overflowed, and blocks that make
// no sense to write.
#include <gtest/gtest.h>

#include <algorithm>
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

// What the set reports after an apply of `deadZones`, computed here apart from the rule.
DerivedSettings applied(const CalibrationBlock& held, const DeadZones& deadZones, const SetLimits& l) {
    CalibrationBlock b = held;
    rebuildCalibrationBlock(b, {deadZones, 50}, l.axisMin, l.axisMax, l.factoryBrakeScale);
    return deriveSettings(b, l.factoryBrakeScale);
}

TEST(DeadZoneRule, EveryAllowedValueReadsBackAsAskedAndNoOtherIsWritten) {
    std::mt19937 rng(18);
    for (int n = 0; n < 400; ++n) {
        float fbs = 0;
        const CalibrationBlock held = test::generatedBlock(rng, fbs);
        const SetLimits l = limitsOf(held, fbs);
        const DeadZones asRead = deriveSettings(held, fbs).deadZones;
        // A set may hold a pair over the limit (another tool wrote it): its own values still go back.
        const bool overLimit = std::any_of(kAllDeadZones.begin(), kAllDeadZones.end(),
                                           [&](DeadZone z) { return asRead.pairTotal(z) > kPairLimit; });
        ASSERT_FALSE(firstNotHeld(held, {asRead, 50}, l)) << n;
        if (overLimit) continue;
        for (const DeadZone i : kStoredDeadZones) {
            const char* name = deadZoneName(i);
            const std::int32_t largest = largestAllowed(held, asRead, i, l);
            const std::int32_t other = asRead[partnerOf(i)];
            ASSERT_LE(largest + other, kPairLimit) << n;
            const std::int32_t random = std::uniform_int_distribution<std::int32_t>(0, largest)(rng);
            for (const std::int32_t v : {0, 1, random, largest - 1, largest, largest + 1, largest + 2, kPairLimit - other,
                                         kPairLimit - other + 1, 32768, 65074, 65075, 65371, 65535}) {
                if (v < 0 || v > 65535) continue;
                auto dz = asRead;
                dz[i] = v;
                const auto notHeld = firstNotHeld(held, {dz, 50}, l);
                if (v <= largest) {
                    ASSERT_FALSE(notHeld) << n << " " << name << " value " << v << " largest " << largest;
                    // Independently: the same limits, and the value less than one raw unit away.
                    const DerivedSettings d = applied(held, dz, l);
                    ASSERT_EQ(d.axisMin, l.axisMin) << n;
                    ASSERT_EQ(d.axisMax, l.axisMax) << n;
                    const auto axis = static_cast<std::size_t>(pedalOf(i));
                    const double unit = axis == kBrake ? 65.535 : 65535.0 / (l.axisMax[axis] - l.axisMin[axis]);
                    ASSERT_LT(std::abs(d.deadZones[i] - v), std::max(unit, 1.0)) << n << " " << name << " value " << v;
                    // The pair as held, after the set's rounding, keeps the limit too.
                    ASSERT_LE(d.deadZones.pairTotal(i), kPairLimit) << n << " " << name << " value " << v;
                } else {
                    ASSERT_TRUE(notHeld) << n << " " << name << " value " << v << " largest " << largest;
                    // The value blamed is of this pair, and its nearest allowed value is one the set holds.
                    ASSERT_EQ(pedalOf(notHeld->deadZone), pedalOf(i)) << n;
                    if (notHeld->deadZone == i) {
                        EXPECT_EQ(notHeld->nearest, largest) << n;
                    }
                    dz[notHeld->deadZone] = notHeld->nearest;
                    ASSERT_FALSE(firstNotHeld(held, {dz, 50}, l)) << n;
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
        DeadZone blamed;
        std::int32_t readsBackAs, nearest;
    };
    // 32768 raw units are the most the read's 32-bit product carries: 65074 of 65535 here.
    const Case cases[] = {
        {65371, 0, DeadZone::ClutchBeginning, 758, 65074},
        {65075, 0, DeadZone::ClutchBeginning, 462, 65074},
        {65535, 0, DeadZone::ClutchBeginning, 923, 65074},
        {40000, 40000, DeadZone::ClutchBeginning, -1, kPairLimit - 40000},
        {100, 65535, DeadZone::ClutchEnd, -1, 65074},
    };
    for (const Case& c : cases) {
        const DeadZones dz{c.beginning, c.end, 0, 0, 0};
        const auto bad = firstNotHeld(factory, {dz, 50}, l);
        ASSERT_TRUE(bad) << c.beginning;
        EXPECT_EQ(bad->deadZone, c.blamed) << c.beginning;
        EXPECT_EQ(bad->asked, dz[c.blamed]);
        if (c.readsBackAs >= 0) {
            EXPECT_EQ(bad->readsBackAs, c.readsBackAs) << c.beginning;
        }
        EXPECT_EQ(bad->nearest, c.nearest) << c.beginning;
    }
    EXPECT_EQ(largestAllowed(factory, {}, DeadZone::ClutchBeginning, l), 65074);
    EXPECT_FALSE(firstNotHeld(factory, {{65074, 0, 0, 0, 0}, 50}, l));
}

TEST(DeadZoneRule, APairIsJudgedOnWhatTheSetWillHoldAndTheSetsOwnValuesAlwaysGoBack) {
    const CalibrationBlock factory = SimulatedPedalSet::factoryCalibration();
    const float fbs = 65535.0f / 37000.0f;
    const SetLimits l = limitsOf(factory, fbs);
    // Within the limit as asked (65371), over it as held: the set rounds both up a unit.
    const DeadZones asked{32768, 32603, 0, 0, 0};
    ASSERT_EQ(asked.pairTotal(DeadZone::ClutchBeginning), kPairLimit);
    const DeadZones roundedUp = heldAs(factory, asked, l);
    ASSERT_GT(roundedUp.pairTotal(DeadZone::ClutchBeginning), kPairLimit);
    const auto bad = firstNotHeld(factory, {asked, 50}, l);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->deadZone, DeadZone::ClutchBeginning);
    DeadZones fixed = asked;
    fixed[bad->deadZone] = bad->nearest;
    EXPECT_FALSE(firstNotHeld(factory, {fixed, 50}, l));
    const DeadZones held = heldAs(factory, fixed, l);
    EXPECT_LE(held.pairTotal(DeadZone::ClutchBeginning), kPairLimit);
    EXPECT_EQ(largestAllowed(factory, asked, DeadZone::ClutchBeginning, l), bad->nearest);

    // A set that holds such a pair (another program wrote it) is not stuck: its own values, a
    // change of anything else, and its backup's block are all written; a new pair over the limit is not.
    CalibrationBlock stuck = factory;
    rebuildCalibrationBlock(stuck, {asked, 50}, l.axisMin, l.axisMax, fbs);
    const DeadZones own = deriveSettings(stuck, fbs).deadZones;
    ASSERT_EQ(own, roundedUp);
    const std::int32_t beginning = own[DeadZone::ClutchBeginning], end = own[DeadZone::ClutchEnd];
    struct Case {
        PedalSettings settings;
        bool written;
    };
    const Case cases[] = {
        {{own, 50}, true},
        {{own, 80}, true},
        {{{beginning, end, 3000, 1000, 2000}, 50}, true},
        {{{beginning, end - 1000, 0, 0, 0}, 50}, true},
        {{{beginning, end - 1, 0, 0, 0}, 50}, false},
        {{{beginning + 2, end, 0, 0, 0}, 50}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!firstNotHeld(stuck, c.settings, l), c.written)
            << c.settings.deadZones[DeadZone::ClutchEnd] << " " << c.settings.deadZones[DeadZone::BrakeBeginning];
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
    // Each pedal's text is a message of its own: the whole text, or its beginning where the
    // numbers come from the derivation.
    struct Case {
        std::string problem, says;
    };
    const Case cases[] = {
        {blockProblem(CalibrationBlock{}, fbs), "the clutch scale is 0, not a positive number"},
        {blockProblem(ff, fbs), "the clutch scale is nan, not a positive number"},
        {with([](B& b) { b.setF32(B::kBrakeScale, std::numeric_limits<float>::infinity()); }),
         "the brake scale is inf, not a positive number"},
        {with([](B& b) { b.setF32(B::kGasScale, -2.0f); }), "the gas scale is -2, not a positive number"},
        {with([](B& b) { b.setU8(B::kBrakeForce, 255); }), "the brake force is 255, over 100"},
        {with([](B& b) { b.setU16(B::kClutchBeginning, 1500); }), "the clutch's travel does not derive (from "},
        {with([](B& b) { b.setU16(B::kGasBeginning, 1500); }), "the gas's travel does not derive (from "},
        {with([](B& b) { b.setU16(B::kClutchBeginning, 40000); b.setU16(B::kClutchMinimum, 40100); }),
         "its clutch beginning dead zone ("},
    };
    for (const Case& c : cases) EXPECT_EQ(c.problem.substr(0, c.says.size()), c.says) << c.problem;
}

}  // namespace
}  // namespace zentrove

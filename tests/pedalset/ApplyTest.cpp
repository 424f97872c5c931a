// The apply sequence and the factory reset against the simulated set, and the bytes they build.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <random>

#include "support/TestSupport.h"
#include "pedalset/Apply.h"
#include "pedalset/Exchanges.h"
#include "pedalset/SettingsRead.h"

namespace zentrove {
namespace {

using B = CalibrationBlock;

// One value edited: a dead zone, or the brake force where none is named.
struct Edit {
    std::optional<DeadZone> deadZone;
    std::int32_t value = 0;
};

// Read, then apply with what the read gave: the block the set held, byte for byte.
CalibrationBlock readAndApply(const CalibrationBlock& held, float factoryBrakeScale, std::optional<Edit> edit = {}) {
    const DerivedSettings d = deriveSettings(held, factoryBrakeScale);
    PedalSettings settings{d.deadZones, held.u8(B::kBrakeForce)};
    if (edit && edit->deadZone) settings.deadZones[*edit->deadZone] = edit->value;
    if (edit && !edit->deadZone) settings.brakeForce = edit->value;
    CalibrationBlock b = held;
    rebuildCalibrationBlock(b, settings, d.axisMin, d.axisMax, factoryBrakeScale);
    return b;
}

TEST(RebuildBlock, WorkedExample) {
    const CalibrationBlock held = test::workedExample();
    EXPECT_EQ(readAndApply(held, 2.0f), held);  // unedited: 2000, 500, 1000, 50, 5000, 1200, 300, 800, scales 2.0

    // Edited clutch beginning 929 -> 1858: only its raw value, the clutch minimum and scale move.
    CalibrationBlock b = readAndApply(held, 2.0f, Edit{DeadZone::ClutchBeginning, 1858});
    EXPECT_EQ(b.u16(B::kClutchBeginning), 1000);  // ceil(1858 * 35267 / 65535)
    EXPECT_EQ(b.u16(B::kClutchMinimum), 1500);
    EXPECT_EQ(b.u16(B::kClutchEnd), 2000);
    EXPECT_EQ(b.f32(B::kClutchScale), 65535.0f / 32267.0f);  // end0 33767 - minimum 1500
    EXPECT_EQ(b.u16(B::kBrakeMinimum), 5000);
    EXPECT_EQ(b.f32(B::kBrakeScale), 2.0f);
    EXPECT_EQ(b.f32(B::kGasScale), 2.0f);
    // Brake beginning 50 -> 100 per mille: the minimum moves by the factory span's 5 %.
    b = readAndApply(held, 2.0f, Edit{DeadZone::BrakeBeginning, 6553});
    EXPECT_EQ(b.u16(B::kBrakeBeginning), 100);
    EXPECT_EQ(b.u16(B::kBrakeMinimum), 3362 + 3276);
}

TEST(RebuildBlock, BrakeBeginningAndDegenerateLimits) {
    for (auto [dz, perMille] : {std::pair{3276, 50}, {32767, 500}, {65535, 1000}, {0, 0}}) {
        CalibrationBlock b;
        DeadZones d{0, 0, dz, 0, 0};
        d[DeadZone::BrakeEnd] = 12345;  // not stored: no field moves for it
        rebuildCalibrationBlock(b, {d, 0}, {500, 3362, 500}, {35767, 37767, 34767}, 2.0f);
        EXPECT_EQ(b.u16(B::kBrakeBeginning), perMille) << dz;
    }
    // Every per mille the set can hold comes back as it was.
    for (std::uint16_t perMille = 0; perMille <= 1000; ++perMille) {
        CalibrationBlock held = test::workedExample();
        held.setU16(B::kBrakeBeginning, perMille);
        ASSERT_EQ(readAndApply(held, 2.0f), held) << perMille;
    }
    // No travel, or limits from odd device data: defined values, no scale below the rule.
    CalibrationBlock b;
    rebuildCalibrationBlock(b, {{65535, 65535, 65535, 65535, 65535}, 100}, {INT32_MIN, 0, 5000}, {INT32_MAX, 0, 100},
                            std::numeric_limits<float>::quiet_NaN());
    for (std::size_t off : {B::kClutchScale, B::kBrakeScale, B::kGasScale}) {
        EXPECT_TRUE(std::isfinite(b.f32(off))) << off;
        EXPECT_GT(b.f32(off), 0.0f) << off;
    }
}

TEST(RebuildBlock, ReadThenApplyIsTheIdentityAndAnEditChangesOnlyItself) {
    std::mt19937 rng(20261216);
    for (int n = 0; n < 3000; ++n) {
        float fbs = 0;
        const CalibrationBlock held = test::generatedBlock(rng, fbs);
        const DerivedSettings before = deriveSettings(held, fbs);
        ASSERT_EQ(readAndApply(held, fbs), held) << n;

        // One edit, then ten unedited read/apply cycles: the edit stays, nothing else moves.
        // Each stored dead zone in turn, then the brake force.
        const auto pick = static_cast<std::size_t>(n % 6);
        const bool force = pick == kStoredDeadZones.size();
        const DeadZone k = kStoredDeadZones[force ? 0 : pick];
        const char* edited = force ? "brake force" : deadZoneName(k);
        // Within what the editor allows: the other dead zone of the pair and some travel left.
        const int room = force ? 100 : std::min(26000, 65535 - before.deadZones[partnerOf(k)] - 1000);
        const std::int32_t value = std::uniform_int_distribution<int>(0, room)(rng);
        CalibrationBlock b = readAndApply(held, fbs, force ? Edit{std::nullopt, value} : Edit{k, value});
        const DerivedSettings after = deriveSettings(b, fbs);
        ASSERT_EQ(after.axisMin, before.axisMin) << n;
        ASSERT_EQ(after.axisMax, before.axisMax) << n;
        for (const DeadZone j : kAllDeadZones) {
            if (force || j != k) {
                ASSERT_EQ(after.deadZones[j], before.deadZones[j]) << n << " edit " << edited << " at " << deadZoneName(j);
            }
        }
        if (force) {
            ASSERT_EQ(b.u8(B::kBrakeForce), value);
        } else {
            const auto axis = static_cast<std::size_t>(pedalOf(k));
            const int unit = axis == kBrake ? 66 : 65535 / (before.axisMax[axis] - before.axisMin[axis]) + 1;
            ASSERT_NEAR(after.deadZones[k], value, unit) << n;
        }
        for (int cycle = 0; cycle < 10; ++cycle) {
            const CalibrationBlock again = readAndApply(b, fbs);
            ASSERT_EQ(again, b) << n << " cycle " << cycle;
            b = again;
        }
    }
}

TEST(SettingsEcho, Layout) {
    std::array<std::uint8_t, 256> in{};
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint8_t>(i);
    DeadZones echoed{4095, 3716, 4096, 2, 1};
    echoed[DeadZone::BrakeEnd] = 7;
    const auto r = buildSettingsEcho(64, echoed, in);
    ASSERT_EQ(r.size(), 64u);
    EXPECT_EQ(r[0], 0x00);
    EXPECT_EQ(r[1], 0x01);
    EXPECT_EQ(r[2], VENDOR_ID >> 8);
    EXPECT_EQ(r[3], VENDOR_ID & 0xFF);
    auto word = [&r](int k) { return r[5 + 2 * k] << 8 | r[6 + 2 * k]; };
    EXPECT_EQ(word(8), 0xE840);  // clutch end 3716
    EXPECT_EQ(word(3), 0xFFF0);  // clutch beginning 4095
    EXPECT_EQ(word(4), 0x0000);  // brake beginning 4096 loses its top bits
    EXPECT_EQ(word(9), 7 * 16);  // brake end: not stored, but echoed
    EXPECT_EQ(word(10), 16);     // gas end 1
    EXPECT_EQ(word(5), 32);      // gas beginning 2
    EXPECT_EQ(r[5], in[16]);     // the other words where the device echoes them
    EXPECT_EQ(r[30], in[41]);
    EXPECT_EQ(r[4], 0x00);       // input byte 15 is not 0xFF
    for (int j = 31; j <= 52; ++j) EXPECT_EQ(r[j], in[j + 11]) << j;
    for (int j = 53; j <= 63; ++j) EXPECT_EQ(r[j], 0) << j;

    // Bounded by the echo report's own length, not the input report's: its last 11 bytes are 0.
    const auto shorter = buildSettingsEcho(48, {}, in);
    ASSERT_EQ(shorter.size(), 48u);
    for (int j = 31; j <= 36; ++j) EXPECT_EQ(shorter[j], in[j + 11]) << j;
    for (int j = 37; j <= 47; ++j) EXPECT_EQ(shorter[j], 0) << j;
    const auto longer = buildSettingsEcho(300, {}, in);
    for (int j = 31; j <= 244; ++j) ASSERT_EQ(longer[j], in[j + 11]) << j;
    for (int j = 245; j < 300; ++j) ASSERT_EQ(longer[j], 0) << j;
}

// The apply sequence with no dialog and no window: read, rebuild with an edit, write, switch,
// echo; and the outcomes of a write that does not verify and a switch that does not take.
TEST(ApplySequence, OnTheSetWithoutADialog) {
    VirtualClock clock;
    SimulatedBackend backend;
    auto set = backend.addPedalSet(SUPPORTED_VIDPID, "sim:/pedals0");
    auto device = backend.open("sim:/pedals0");
    FeatureChannel channel(device.get(), 64, clock);
    const ConnectProbe probe = probeAtConnect(channel);
    ASSERT_TRUE(probe.hasFactoryCalibration());

    auto readBlock = [&] {
        const CalibrationRead read = readCalibration(channel);
        CalibrationBlock b;
        parseFeatureResponse(read.blockStart).copyChunkInto(b);
        parseFeatureResponse(read.blockEnd).copyChunkInto(b);
        return b;
    };
    CalibrationBlock block = readBlock();
    const DerivedSettings d = deriveSettings(block, probe.factoryBrakeScale);
    PedalSettings edited{d.deadZones, 40};
    edited.deadZones[DeadZone::GasBeginning] += 2000;
    rebuildCalibrationBlock(block, edited, d.axisMin, d.axisMax, probe.factoryBrakeScale);

    for (auto [fault, expect] : {std::pair{&SimulatedPedalSet::Faults::corruptWriteBack, WriteResult::NotVerified},
                                 {&SimulatedPedalSet::Faults::idSwitchIgnored, WriteResult::NotSwitched}}) {
        SimulatedPedalSet::Faults faults;
        faults.*fault = true;
        set->setFaults(faults);
        set->clearExchanges();
        EXPECT_EQ(writeUserCalibration(channel, block).result, expect);
        EXPECT_EQ(set->calibrationId(), 0);
        const auto log = set->exchanges();
        const bool switchSent = std::any_of(log.begin(), log.end(), [](const auto& e) {
            return e.kind == 'S' && e.command == feature::kCmdSetCalibration;
        });
        EXPECT_EQ(switchSent, expect == WriteResult::NotSwitched);
    }

    set->setFaults({});
    const WriteOutcome written = writeUserCalibration(channel, block);
    ASSERT_EQ(written.result, WriteResult::Switched);
    EXPECT_EQ(set->calibrationId(), 1);
    EXPECT_EQ(set->manufacturingByte(), 0x22);
    EXPECT_EQ(set->block(feature::kAddrUserBlock), block);
    EXPECT_EQ(readBlock(), block);

    const auto report = buildSettingsEcho(64, edited.deadZones, {});
    int reads = 0;
    RecordingDebugSink traffic;
    EXPECT_TRUE(confirmEcho(device.get(), clock, report, [&] { ++reads; }, [&] {
        const auto input = set->inputReport();
        return echoes(report, input.data(), input.size());
    }, &traffic).confirmed);
    EXPECT_EQ(reads, 1);
    // The echo is in the traffic log with the feature reports.
    ASSERT_EQ(traffic.lines().size(), 1u);
    EXPECT_EQ(traffic.lines()[0].rfind("output write: 00 01 ", 0), 0u) << traffic.lines()[0];

    // A set that never echoes: every try is written and logged, then the end.
    int tries = 0;
    RecordingDebugSink none;
    EXPECT_FALSE(confirmEcho(device.get(), clock, report, [&] { ++tries; }, [] { return false; }, &none).confirmed);
    EXPECT_EQ(tries, kEchoTries);
    EXPECT_EQ(none.lines().size(), static_cast<std::size_t>(kEchoTries));
}

}  // namespace
}  // namespace zentrove

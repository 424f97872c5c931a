#include "pedalset/DeadZoneRule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "pedalset/Apply.h"
#include "pedalset/SettingsRead.h"

namespace zentrove {
namespace {

DerivedSettings readBack(const CalibrationBlock& block, const PedalSettings& settings, const SetLimits& limits) {
    CalibrationBlock b = block;
    rebuildCalibrationBlock(b, settings, limits.axisMin, limits.axisMax, limits.factoryBrakeScale);
    return deriveSettings(b, limits.factoryBrakeScale);
}

// z comes back as asked, or as the next value the set's resolution allows (the clutch's and
// gas's rebuild rounds raw units up, the brake's per mille down), on unchanged axis limits.
// What the set does not store is never written and always holds.
bool holds(const DerivedSettings& d, const DeadZones& asked, DeadZone z, const SetLimits& l) {
    if (!isStored(z)) return true;
    const auto axis = static_cast<std::size_t>(pedalOf(z));
    if (d.axisMin[axis] != l.axisMin[axis] || d.axisMax[axis] != l.axisMax[axis]) return false;
    const std::int64_t diff = std::llabs(static_cast<std::int64_t>(d.deadZones[z]) - asked[z]);
    if (axis == kBrake) return diff * 1000 < 65535;
    const std::int64_t span = static_cast<std::int64_t>(l.axisMax[axis]) - l.axisMin[axis];
    if (span <= 0) return diff == 0;
    return d.deadZones[z] >= asked[z] && diff * span < 65535;
}

// What the set will hold: what it reports after the write (rounded up to its resolution), and
// what it does not store as asked.
DeadZones heldValues(const DerivedSettings& d, const DeadZones& asked) {
    DeadZones held = asked;
    for (const DeadZone z : kStoredDeadZones) held[z] = d.deadZones[z];
    return held;
}

// The pair limit, on the values asked and on what the set will hold: values asked within it can
// round up past it.
bool pairFits(const DerivedSettings& d, const DeadZones& asked, DeadZone z) {
    return asked.pairTotal(z) <= kPairLimit && heldValues(d, asked).pairTotal(z) <= kPairLimit;
}

bool axisHolds(const CalibrationBlock& block, const DeadZones& deadZones, DeadZone z, const SetLimits& limits) {
    const DerivedSettings d = readBack(block, {deadZones, 0}, limits);
    return holds(d, deadZones, z, limits) && holds(d, deadZones, partnerOf(z), limits) && pairFits(d, deadZones, z);
}

std::int32_t nearestAllowed(const CalibrationBlock& block, DeadZones deadZones, DeadZone z, const SetLimits& limits) {
    const std::int32_t largest = largestAllowed(block, deadZones, z, limits);
    const std::int32_t asked = deadZones[z];
    if (asked >= largest) return largest;
    // Below the largest everything holds but for a float step the rebuild could not meet.
    for (std::int32_t delta = 1; delta <= 4096; ++delta)
        for (const std::int32_t v : {asked - delta, asked + delta}) {
            if (v < 0 || v > largest) continue;
            deadZones[z] = v;
            if (axisHolds(block, deadZones, z, limits)) return v;
        }
    return largest;
}

}  // namespace

DeadZones heldAs(const CalibrationBlock& block, const DeadZones& deadZones, const SetLimits& limits) {
    return readBack(block, {deadZones, 0}, limits).deadZones;
}

const char* deadZoneName(DeadZone z) {
    switch (z) {
        case DeadZone::ClutchBeginning: return "clutch beginning";
        case DeadZone::ClutchEnd: return "clutch end";
        case DeadZone::BrakeBeginning: return "brake beginning";
        case DeadZone::BrakeEnd: return "brake end";
        case DeadZone::GasBeginning: return "gas beginning";
        case DeadZone::GasEnd: return "gas end";
    }
    return "dead zone";
}

std::int32_t largestAllowed(const CalibrationBlock& block, DeadZones deadZones, DeadZone z, const SetLimits& limits) {
    const std::int32_t cap = std::clamp(kPairLimit - deadZones[partnerOf(z)], 0, 65535);
    if (!isStored(z)) return cap;  // never written: only the pair limit holds it
    auto ok = [&](std::int32_t v) {
        deadZones[z] = v;
        return axisHolds(block, deadZones, z, limits);
    };
    if (ok(cap)) return cap;
    if (!ok(0)) return 0;
    // What holds ends at one value: past it a minimum wraps, the read overflows or no travel is left.
    std::int32_t lo = 0, hi = cap;
    while (hi - lo > 1) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        (ok(mid) ? lo : hi) = mid;
    }
    return lo;
}

std::optional<NotHeld> firstNotHeld(const CalibrationBlock& block, const PedalSettings& settings,
                                    const SetLimits& limits) {
    const DeadZones& asked = settings.deadZones;
    const DerivedSettings d = readBack(block, settings, limits);
    // What the set holds now can always go back, even a pair over the limit that another program
    // wrote: refusing it would leave the set with values nothing can write again.
    const DeadZones current = deriveSettings(block, limits.factoryBrakeScale).deadZones;
    for (int pedal = 0; pedal < kPedalCount; ++pedal) {
        const DeadZone beginning = deadZoneAt(pedal, TravelEnd::Beginning), end = deadZoneAt(pedal, TravelEnd::End);
        const bool asHeldNow = asked[beginning] == current[beginning] && asked[end] == current[end];
        auto fine = [&](DeadZone z) {
            return (asHeldNow || pairFits(d, asked, z)) && asked[z] >= 0 && holds(d, asked, z, limits);
        };
        if (fine(beginning) && fine(end)) continue;
        // The value to blame: one the set cannot hold even alone, else the larger of the pair.
        DeadZone blamed = asked[end] > asked[beginning] ? end : beginning;
        for (const DeadZone z : {beginning, end}) {
            if (!isStored(z)) continue;
            auto alone = asked;
            alone[partnerOf(z)] = 0;
            if (asked[z] > largestAllowed(block, alone, z, limits)) {
                blamed = z;
                break;
            }
        }
        return NotHeld{blamed, asked[blamed], d.deadZones[blamed], nearestAllowed(block, asked, blamed, limits),
                       asked[blamed] >= 0 && holds(d, asked, blamed, limits)};
    }
    return std::nullopt;
}

std::string blockProblem(const CalibrationBlock& block, float factoryBrakeScale) {
    using B = CalibrationBlock;
    const std::size_t scales[] = {B::kClutchScale, B::kBrakeScale, B::kGasScale};
    char text[160];
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const float s = block.f32(scales[axis]);
        if (!std::isfinite(s) || s <= 0.0f) {
            std::snprintf(text, sizeof text, "the %s scale is %g, not a positive number", kPedalNames[axis],
                          std::isnan(s) ? std::fabs(static_cast<double>(s)) : static_cast<double>(s));
            return text;
        }
    }
    if (block.u8(B::kBrakeForce) > 100) {
        std::snprintf(text, sizeof text, "the brake force is %u, over 100", block.u8(B::kBrakeForce));
        return text;
    }
    const DerivedSettings d = deriveSettings(block, factoryBrakeScale);
    for (std::size_t axis = 0; axis < 3; ++axis)
        if (d.axisMin[axis] < 0 || d.axisMax[axis] <= d.axisMin[axis]) {
            std::snprintf(text, sizeof text, "the %s's travel does not derive (from %d to %d)", kPedalNames[axis],
                          d.axisMin[axis], d.axisMax[axis]);
            return text;
        }
    const SetLimits limits{d.axisMin, d.axisMax, factoryBrakeScale};
    if (const auto bad = firstNotHeld(block, {d.deadZones, block.u8(B::kBrakeForce)}, limits)) {
        std::snprintf(text, sizeof text, "its %s dead zone (%d) does not read back as itself (%d)",
                      deadZoneName(bad->deadZone), bad->asked, bad->readsBackAs);
        return text;
    }
    return "";
}

}  // namespace zentrove

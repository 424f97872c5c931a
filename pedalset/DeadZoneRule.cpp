#include "pedalset/DeadZoneRule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "pedalset/Apply.h"
#include "pedalset/SettingsRead.h"

namespace zentrove {
namespace {

DerivedSettings readBack(const CalibrationBlock& block, const DeadZones& deadZone,
                         std::int32_t brakeForce, const SetLimits& limits) {
    CalibrationBlock b = block;
    rebuildCalibrationBlock(b, deadZone, brakeForce, limits.axisMin, limits.axisMax, limits.factoryBrakeScale);
    return deriveSettings(b, limits.factoryBrakeScale);
}

// Entry i comes back as asked, or as the next value the set's resolution allows (the clutch's
// and gas's rebuild rounds raw units up, the brake's per mille down), on unchanged
// axis limits. The brake's end is never written and always holds.
bool holds(const DerivedSettings& d, const DeadZones& asked, std::size_t i, const SetLimits& l) {
    if (i == kBrakeEnd) return true;
    const auto axis = static_cast<std::size_t>(pedalOf(i));
    if (d.axisMin[axis] != l.axisMin[axis] || d.axisMax[axis] != l.axisMax[axis]) return false;
    const std::int64_t diff = std::llabs(static_cast<std::int64_t>(d.deadZone[i]) - asked[i]);
    if (axis == kBrake) return diff * 1000 < 65535;
    const std::int64_t span = static_cast<std::int64_t>(l.axisMax[axis]) - l.axisMin[axis];
    if (span <= 0) return diff == 0;
    return d.deadZone[i] >= asked[i] && diff * span < 65535;
}

// What entry i will be on the set: what it reports after the write (rounded up to its
// resolution), but for the brake's end, which no block holds.
std::int32_t heldValue(const DerivedSettings& d, const DeadZones& asked, std::size_t i) {
    return i == kBrakeEnd ? asked[i] : d.deadZone[i];
}

// The pair limit, on the values asked and on what the set will hold: values asked within it can
// round up past it.
bool pairFits(const DerivedSettings& d, const DeadZones& asked, std::size_t i) {
    return static_cast<std::int64_t>(asked[i]) + asked[partnerOf(i)] <= kPairLimit &&
           static_cast<std::int64_t>(heldValue(d, asked, i)) + heldValue(d, asked, partnerOf(i)) <= kPairLimit;
}

bool axisHolds(const CalibrationBlock& block, const DeadZones& deadZone, std::size_t i,
               const SetLimits& limits) {
    const DerivedSettings d = readBack(block, deadZone, 0, limits);
    return holds(d, deadZone, i, limits) && holds(d, deadZone, partnerOf(i), limits) && pairFits(d, deadZone, i);
}

std::int32_t nearestAllowed(const CalibrationBlock& block, DeadZones deadZone, std::size_t i,
                            const SetLimits& limits) {
    const std::int32_t largest = largestAllowed(block, deadZone, i, limits);
    const std::int32_t asked = deadZone[i];
    if (asked >= largest) return largest;
    // Below the largest everything holds but for a float step the rebuild could not meet.
    for (std::int32_t delta = 1; delta <= 4096; ++delta)
        for (const std::int32_t v : {asked - delta, asked + delta}) {
            if (v < 0 || v > largest) continue;
            deadZone[i] = v;
            if (axisHolds(block, deadZone, i, limits)) return v;
        }
    return largest;
}

}  // namespace

DeadZones heldAs(const CalibrationBlock& block, const DeadZones& deadZone,
                                   const SetLimits& limits) {
    return readBack(block, deadZone, 0, limits).deadZone;
}

const char* deadZoneName(std::size_t index) {
    static constexpr std::array<const char*, 6> kNames{"clutch end",      "clutch beginning", "brake end",
                                                       "brake beginning", "gas end",          "gas beginning"};
    return index < kNames.size() ? kNames[index] : "dead zone";
}

std::int32_t largestAllowed(const CalibrationBlock& block, DeadZones deadZone, std::size_t index,
                            const SetLimits& limits) {
    if (index >= 6) return 0;
    const std::int32_t cap = std::clamp(kPairLimit - deadZone[partnerOf(index)], 0, 65535);
    if (index == kBrakeEnd) return cap;  // the brake's end is never written: only the pair limit holds it
    auto ok = [&](std::int32_t v) {
        deadZone[index] = v;
        return axisHolds(block, deadZone, index, limits);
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

std::optional<NotHeld> firstNotHeld(const CalibrationBlock& block, const DeadZones& deadZone,
                                    std::int32_t brakeForce, const SetLimits& limits) {
    const DerivedSettings d = readBack(block, deadZone, brakeForce, limits);
    // What the set holds now can always go back, even a pair over the limit that another program
    // wrote: refusing it would leave the set with values nothing can write again.
    const DeadZones current = deriveSettings(block, limits.factoryBrakeScale).deadZone;
    for (int pedal = 0; pedal < kPedalCount; ++pedal) {
        const std::size_t beginning = beginningSlot(pedal), end = endSlot(pedal);
        const bool asHeldNow = deadZone[beginning] == current[beginning] && deadZone[end] == current[end];
        auto fine = [&](std::size_t i) {
            return (asHeldNow || pairFits(d, deadZone, i)) && deadZone[i] >= 0 && holds(d, deadZone, i, limits);
        };
        if (fine(beginning) && fine(end)) continue;
        // The value to blame: one the set cannot hold even alone, else the larger of the pair.
        std::size_t blamed = deadZone[end] > deadZone[beginning] ? end : beginning;
        for (const std::size_t i : {beginning, end}) {
            if (i == kBrakeEnd) continue;
            auto alone = deadZone;
            alone[partnerOf(i)] = 0;
            if (deadZone[i] > largestAllowed(block, alone, i, limits)) {
                blamed = i;
                break;
            }
        }
        return NotHeld{blamed, deadZone[blamed], d.deadZone[blamed], nearestAllowed(block, deadZone, blamed, limits),
                       deadZone[blamed] >= 0 && holds(d, deadZone, blamed, limits)};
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
    if (const auto bad = firstNotHeld(block, d.deadZone, block.u8(B::kBrakeForce), limits)) {
        std::snprintf(text, sizeof text, "its %s dead zone (%d) does not read back as itself (%d)",
                      deadZoneName(bad->index), bad->asked, bad->readsBackAs);
        return text;
    }
    return "";
}

}  // namespace zentrove

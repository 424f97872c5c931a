#include "pedalset/DeadZoneRule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "pedalset/Apply.h"
#include "pedalset/SettingsRead.h"
#include "platform/Messages.h"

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
        // TRANSLATORS: the names of the dead zones (at the beginning or the end of a pedal's
        // travel), put into sentences such as "The %1 dead zone of 12.5% cannot be stored".
        case DeadZone::ClutchBeginning: return trc("dead zone", "clutch beginning");
        case DeadZone::ClutchEnd: return trc("dead zone", "clutch end");
        case DeadZone::BrakeBeginning: return trc("dead zone", "brake beginning");
        case DeadZone::BrakeEnd: return trc("dead zone", "brake end");
        case DeadZone::GasBeginning: return trc("dead zone", "gas beginning");
        case DeadZone::GasEnd: return trc("dead zone", "gas end");
    }
    return tr("dead zone");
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
    // TRANSLATORS: what makes no sense in a backup's calibration, put after "The backup's
    // calibration makes no sense for this pedal set: "; %1 is a number.
    static const char* const kScaleProblems[] = {trNoop("the clutch scale is %1, not a positive number"),
                                                 trNoop("the brake scale is %1, not a positive number"),
                                                 trNoop("the gas scale is %1, not a positive number")};
    // TRANSLATORS: as above; %1 and %2 are the pedal's raw travel limits.
    static const char* const kTravelProblems[] = {trNoop("the clutch's travel does not derive (from %1 to %2)"),
                                                  trNoop("the brake's travel does not derive (from %1 to %2)"),
                                                  trNoop("the gas's travel does not derive (from %1 to %2)")};
    char number[64];
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const float s = block.f32(scales[axis]);
        if (!std::isfinite(s) || s <= 0.0f) {
            std::snprintf(number, sizeof number, "%g",
                          std::isnan(s) ? std::fabs(static_cast<double>(s)) : static_cast<double>(s));
            return tr(kScaleProblems[axis], number);
        }
    }
    if (block.u8(B::kBrakeForce) > 100)
        // TRANSLATORS: as above; %1 is the brake force stored in the backup.
        return tr("the brake force is %1, over 100", static_cast<unsigned>(block.u8(B::kBrakeForce)));
    const DerivedSettings d = deriveSettings(block, factoryBrakeScale);
    for (std::size_t axis = 0; axis < 3; ++axis)
        if (d.axisMin[axis] < 0 || d.axisMax[axis] <= d.axisMin[axis])
            return tr(kTravelProblems[axis], d.axisMin[axis], d.axisMax[axis]);
    const SetLimits limits{d.axisMin, d.axisMax, factoryBrakeScale};
    if (const auto bad = firstNotHeld(block, {d.deadZones, block.u8(B::kBrakeForce)}, limits))
        // TRANSLATORS: as above; %1 is a dead zone's name ("clutch beginning"), %2 its value in the
        // backup and %3 the value the set would report instead (raw units).
        return tr("its %1 dead zone (%2) does not read back as itself (%3)", deadZoneName(bad->deadZone), bad->asked,
                  bad->readsBackAs);
    return "";
}

}  // namespace zentrove

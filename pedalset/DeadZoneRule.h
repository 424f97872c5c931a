#pragma once
// What a pair of dead zones may be, and what a pedal set can hold of them: one rule for the
// drag, the keys, an import and a restore.
//
// A value is held when the block an apply writes for it reads back, through the settings read's
// own derivation, as that value; where the set's resolution is coarser than the editor's units
// (a raw span under 65535), as the next value it can hold, less than one raw unit away. Not
// held: a minimum that wraps at 16 bits, a raw dead zone the read's 32-bit arithmetic overflows
// on (over 32768), a pair that leaves no travel between its dead zones.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "pedalset/CalibrationBlock.h"
#include "pedalset/DeadZones.h"

namespace zentrove {

// What a settings read gave: the raw axis limits and the factory brake scale of the probe.
struct SetLimits {
    std::array<std::int32_t, 3> axisMin{};
    std::array<std::int32_t, 3> axisMax{};
    float factoryBrakeScale = 0.0f;
};

struct NotHeld {
    DeadZone deadZone = DeadZone::ClutchBeginning;
    std::int32_t asked = 0;
    std::int32_t readsBackAs = 0;  // what the set would report after the write
    std::int32_t nearest = 0;      // the nearest value allowed, the other values as asked
    bool overPair = false;         // the value itself is held: its pair, as held, is over the limit
};

// What the set reports after an apply of `deadZones` to the set whose block `block` is.
DeadZones heldAs(const CalibrationBlock& block, const DeadZones& deadZones, const SetLimits& limits);

// The largest value dead zone `z` may take, the others as they are: within the pair limit and
// held by the set whose block `block` is (the block the limits were read from). 0 when not
// even 0 is held. One the set does not store only keeps the pair limit.
std::int32_t largestAllowed(const CalibrationBlock& block, DeadZones deadZones, DeadZone z,
                            const SetLimits& limits);

// The first dead zone (beginning before end, clutch, brake, gas) that breaks the pair limit or
// that the block rebuilt for `settings` would not hold; nothing when all hold.
std::optional<NotHeld> firstNotHeld(const CalibrationBlock& block, const PedalSettings& settings,
                                    const SetLimits& limits);

// A block to be written as it is (a backup's): what makes no sense in it, or empty. A scale
// that is not finite or not positive, a brake force over 100, axis limits that do not derive
// (a negative minimum, a maximum not above it), dead zones the block itself does not hold; in the
// user's language.
std::string blockProblem(const CalibrationBlock& block, float factoryBrakeScale);

// "clutch beginning", "gas end", ... in the user's language, for sentences.
const char* deadZoneName(DeadZone z);

}  // namespace zentrove

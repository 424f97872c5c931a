#pragma once
// The guided calibration's proposal: dead zones from a pedal's own readings, released and pressed
// to the floor. The beginning dead zone just covers the highest reading at rest (its noise
// included), the end dead zone just covers what the full press falls short of the travel's end,
// each with a margin. A pedal whose readings make no sense keeps its dead zones.
#include <array>
#include <cstdint>
#include <functional>

#include "pedalset/DeadZones.h"

namespace zentrove {

// A pedal's highest readings, 0..65535 of its travel; -1 where no report came.
struct PedalReadings {
    std::int32_t rest = -1;     // released
    std::int32_t pressed = -1;  // pressed to the floor
};

enum class PedalProposal {
    Calibrated,
    NotMeasured,    // no reading in a step
    RestAboveFull,  // its rest reading is at or above its full press
    DidNotMove,     // less than kLeastTravel between rest and full press
    NoRoom,         // the set cannot hold dead zones that large
};

struct CalibrationProposal {
    DeadZones deadZones{};                    // the current ones where a pedal is not calibrated
    std::array<PedalProposal, kPedalCount> outcome{};
};

// A pedal that moves less than a tenth of its travel was not pressed.
constexpr std::int32_t kLeastTravel = 65535 / 10;

// `marginPercent` of the travel beyond each reading. `limit(deadZones, z)`: the largest value
// the set holds for `z`, the other dead zones as in `deadZones` (the editor's own limit).
CalibrationProposal proposeDeadZones(const std::array<PedalReadings, kPedalCount>& readings, const DeadZones& current,
                                     double marginPercent,
                                     const std::function<std::int32_t(const DeadZones&, DeadZone)>& limit);

}  // namespace zentrove

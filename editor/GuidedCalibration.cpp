/*
 * Proposes dead zones from the rest and pressed readings of each pedal, adding a margin where
 * there is room. A pedal's pair enters the proposal only after passing the checks, so a failed
 * pedal keeps its current values and the others still get theirs.
 */
#include "editor/GuidedCalibration.h"

#include <algorithm>
#include <cmath>

namespace zentrove {

CalibrationProposal proposeDeadZones(const std::array<PedalReadings, kPedalCount>& readings, const DeadZones& current,
                                     double marginPercent,
                                     const std::function<std::int32_t(const DeadZones&, DeadZone)>& limit) {
    constexpr std::int32_t kFull = 65535;
    // 2 percent is 1310.7 units, rounded to 1311.
    const auto margin = static_cast<std::int32_t>(std::lround(std::clamp(marginPercent, 0.0, 100.0) * kFull / 100.0));
    CalibrationProposal p;
    p.deadZones = current;
    for (int pedal = 0; pedal < kPedalCount; ++pedal) {
        const PedalReadings& r = readings[static_cast<std::size_t>(pedal)];
        PedalProposal& outcome = p.outcome[static_cast<std::size_t>(pedal)];
        if (r.rest < 0 || r.pressed < 0) outcome = PedalProposal::NotMeasured;
        else if (r.rest >= r.pressed) outcome = PedalProposal::RestAboveFull;
        else if (r.pressed - r.rest < kLeastTravel) outcome = PedalProposal::DidNotMove;
        // Only failures are assigned above, so this relies on each outcome starting as Calibrated.
        if (outcome != PedalProposal::Calibrated) continue;

        const DeadZone b = deadZoneAt(pedal, TravelEnd::Beginning), e = deadZoneAt(pedal, TravelEnd::End);
        // What each dead zone must cover; where the set does not store one, it stays.
        const bool withEnd = isStored(e);
        const std::int32_t needBegin = std::min(r.rest, kFull);
        // A pressed reading of 64000 needs 65535 - 64000 = 1535 at the end.
        const std::int32_t needEnd = withEnd ? kFull - std::min(r.pressed, kFull) : 0;
        DeadZones d = p.deadZones;
        d[b] = std::min(needBegin + margin, kFull);
        d[e] = withEnd ? std::min(needEnd + margin, kFull) : current[e];
        // Where the pair would leave too little travel, the margins give way, half from each end
        // first; what the readings need stays covered.
        std::int32_t over = d[b] + d[e] - kPairLimit;
        auto giveWay = [&](DeadZone z, std::int32_t need, std::int32_t most) {
            // The upper bound is the margin still left, so a cut never reaches into what the
            // reading needs.
            const std::int32_t cut = std::clamp(std::min(over, most), 0, d[z] - need);
            d[z] -= cut;
            over -= cut;
        };
        // With 1001 too much, the end gives up to 500, the beginning up to all that remains, and
        // the end then covers what the beginning could not.
        if (withEnd) giveWay(e, needEnd, over / 2);
        giveWay(b, needBegin, over);
        if (withEnd) {
            giveWay(e, needEnd, over);
            d[e] = std::min(d[e], limit(d, e));
        }
        d[b] = std::min(d[b], limit(d, b));
        // The set's limits may have cut below the need, so this has to be checked after them.
        if (d[b] < needBegin || d[e] < needEnd || d.pairTotal(b) > kPairLimit) {
            outcome = PedalProposal::NoRoom;
            continue;
        }
        p.deadZones = d;
    }
    return p;
}

}  // namespace zentrove

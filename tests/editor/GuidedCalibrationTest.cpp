// The guided calibration's arithmetic against figures worked out by hand: 3 % of the travel is
// 1966 units, 10 % is 6554; a full press of P leaves 65535 - P uncovered.
#include <gtest/gtest.h>

#include "editor/GuidedCalibration.h"

namespace zentrove {
namespace {

struct Case {
    const char* what;
    PedalReadings readings;
    int pedal;
    double margin;
    std::int32_t limit;  // the set's largest value for either dead zone
    PedalProposal outcome;
    std::int32_t beginning, end;  // expected; the current ones where not calibrated
};

TEST(GuidedCalibration, ProposesFromTheReadings) {
    const DeadZones current{222, 111, 333, 555, 444};  // clutch, brake, gas: beginning, end
    const Case cases[] = {
        {"clutch: rest noise and a short press, each covered with 3 %", {1000, 64000}, kClutch, 3, 65535,
         PedalProposal::Calibrated, 2966, 3501},
        {"brake: only a beginning; its end stays", {500, 60000}, kBrake, 3, 65535, PedalProposal::Calibrated, 2466, 0},
        {"gas with no margin, pressed to the very end", {1000, 65535}, kGas, 0, 65535, PedalProposal::Calibrated, 1000, 0},
        {"margins give way where the pair would leave no travel", {30000, 37000}, kClutch, 10, 65535,
         PedalProposal::Calibrated, 33418, 31953},
        {"the set's limit rounds a margin down, the rest still covered", {1000, 64000}, kGas, 3, 2500,
         PedalProposal::Calibrated, 2500, 2500},
        {"a pedal that did not move", {3000, 5000}, kGas, 3, 65535, PedalProposal::DidNotMove, 555, 444},
        {"rest above the full press", {40000, 30000}, kClutch, 3, 65535, PedalProposal::RestAboveFull, 222, 111},
        {"no reading while pressed", {1000, -1}, kBrake, 3, 65535, PedalProposal::NotMeasured, 333, 0},
        {"a rest the set cannot cover", {40000, 60000}, kClutch, 3, 32768, PedalProposal::NoRoom, 222, 111},
    };
    for (const Case& c : cases) {
        std::array<PedalReadings, kPedalCount> readings{};
        readings[static_cast<std::size_t>(c.pedal)] = c.readings;
        const CalibrationProposal p =
            proposeDeadZones(readings, current, c.margin, [&](const DeadZones&, DeadZone) { return c.limit; });
        EXPECT_EQ(p.outcome[static_cast<std::size_t>(c.pedal)], c.outcome) << c.what;
        EXPECT_EQ(p.deadZones[deadZoneAt(c.pedal, TravelEnd::Beginning)], c.beginning) << c.what;
        EXPECT_EQ(p.deadZones[deadZoneAt(c.pedal, TravelEnd::End)], c.end) << c.what;
        // The pedals not measured keep theirs.
        for (int other = 0; other < kPedalCount; ++other)
            if (other != c.pedal) {
                EXPECT_EQ(p.outcome[static_cast<std::size_t>(other)], PedalProposal::NotMeasured) << c.what;
                const DeadZone beginning = deadZoneAt(other, TravelEnd::Beginning);
                EXPECT_EQ(p.deadZones[beginning], current[beginning]) << c.what;
            }
    }
}

}  // namespace
}  // namespace zentrove

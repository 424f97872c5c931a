#pragma once
// The dead zones by name. The editor, the settings file, the rule of what a set holds, the
// block's rebuild and the echo all keep them as one `DeadZones` array in one order: per pedal
// (clutch, brake, gas) the end of its travel, then its beginning, each 0..65535 of that pedal's
// travel. The brake has no end dead zone: its slot stays 0 and no block stores it.
#include <array>
#include <cstddef>
#include <cstdint>

namespace zentrove {

using DeadZones = std::array<std::int32_t, 6>;

enum DeadZoneSlot : std::size_t {
    kClutchEnd = 0,
    kClutchBeginning = 1,
    kBrakeEnd = 2,
    kBrakeBeginning = 3,
    kGasEnd = 4,
    kGasBeginning = 5,
};

// The pedals in the order of their graphs and of the set's axes.
enum Pedal : int { kClutch = 0, kBrake = 1, kGas = 2 };
constexpr int kPedalCount = 3;
// Their names, for sentences and for labels.
constexpr const char* kPedalNames[kPedalCount] = {"clutch", "brake", "gas"};
constexpr const char* kPedalTitles[kPedalCount] = {"Clutch", "Brake", "Gas"};

constexpr std::size_t endSlot(int pedal) { return static_cast<std::size_t>(2 * pedal); }
constexpr std::size_t beginningSlot(int pedal) { return static_cast<std::size_t>(2 * pedal + 1); }
constexpr int pedalOf(std::size_t slot) { return static_cast<int>(slot / 2); }
constexpr bool isEndSlot(std::size_t slot) { return slot % 2 == 0; }
// The other dead zone of the same pedal.
constexpr std::size_t partnerOf(std::size_t slot) { return slot ^ 1u; }
// Whether a pedal has a dead zone at its end of the travel (all but the brake).
constexpr bool hasEnd(int pedal) { return pedal != kBrake; }
// The dead zones a set stores and the screen shows a handle for, in slot order.
constexpr std::array<std::size_t, 5> kStoredSlots{kClutchEnd, kClutchBeginning, kBrakeBeginning, kGasEnd,
                                                  kGasBeginning};

// The two dead zones of a pedal together leave at least this much of the drag range free.
constexpr std::int32_t kPairGap = 165;
// The most both dead zones of a pedal may be together, for a drag range of `range` units
// (65536 with the supported set).
constexpr std::int32_t pairLimit(std::int32_t range) { return range - kPairGap; }
constexpr std::int32_t kPairLimit = pairLimit(65536);

}  // namespace zentrove

#pragma once
// The settings a write carries, by name: the dead zones of each pedal at the beginning and the
// end of its travel, each 0..65535 of that pedal's travel, and the brake force. How the set
// lays them out in its block and its echo is Apply's and SettingsRead's business alone.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/Messages.h"

namespace zentrove {

// The pedals in the order of their graphs and of the set's axes.
enum Pedal : int { kClutch = 0, kBrake = 1, kGas = 2 };
constexpr int kPedalCount = 3;
// Their names as the settings file's fields and the machine output know them: never translated.
constexpr const char* kPedalNames[kPedalCount] = {"clutch", "brake", "gas"};
// Their names as labels: shown through tr(kPedalTitles[p]).
constexpr const char* kPedalTitles[kPedalCount] = {
    // TRANSLATORS: a pedal's name as a label (graph title, table row).
    trNoop("Clutch"),
    // TRANSLATORS: a pedal's name as a label (graph title, table row).
    trNoop("Brake"),
    // TRANSLATORS: a pedal's name as a label (graph title, table row); the accelerator.
    trNoop("Gas")};

enum class TravelEnd : std::uint8_t { Beginning, End };
// "beginning", "end": the settings file's fields (never translated).
constexpr const char* endName(TravelEnd end) { return end == TravelEnd::End ? "end" : "beginning"; }

// The dead zones, in the order they are listed and checked. The brake's end is not stored: the
// set's block has no field for it and every read gives 0. It is still an element of the screen
// (its handle is not drawn but can be grabbed at the top of the brake's track), and the settings
// echo carries it as it carries the others.
enum class DeadZone : std::uint8_t { ClutchBeginning, ClutchEnd, BrakeBeginning, BrakeEnd, GasBeginning, GasEnd };
constexpr std::size_t kDeadZoneCount = 6;
constexpr std::array<DeadZone, kDeadZoneCount> kAllDeadZones{DeadZone::ClutchBeginning, DeadZone::ClutchEnd,
                                                            DeadZone::BrakeBeginning,  DeadZone::BrakeEnd,
                                                            DeadZone::GasBeginning,    DeadZone::GasEnd};
constexpr bool isStored(DeadZone z) { return z != DeadZone::BrakeEnd; }
// The ones a set stores, a file keeps and the screen draws a handle for.
constexpr std::array<DeadZone, 5> kStoredDeadZones{DeadZone::ClutchBeginning, DeadZone::ClutchEnd,
                                                   DeadZone::BrakeBeginning, DeadZone::GasBeginning,
                                                   DeadZone::GasEnd};

constexpr int pedalOf(DeadZone z) { return static_cast<int>(z) / 2; }
constexpr TravelEnd endOf(DeadZone z) { return static_cast<int>(z) % 2 == 0 ? TravelEnd::Beginning : TravelEnd::End; }
constexpr DeadZone deadZoneAt(int pedal, TravelEnd end) {
    return static_cast<DeadZone>(2 * pedal + (end == TravelEnd::End ? 1 : 0));
}
// The other dead zone of the same pedal.
constexpr DeadZone partnerOf(DeadZone z) {
    return deadZoneAt(pedalOf(z), endOf(z) == TravelEnd::End ? TravelEnd::Beginning : TravelEnd::End);
}

class DeadZones {
public:
    constexpr DeadZones() = default;
    // The stored ones; the brake's end 0.
    constexpr DeadZones(std::int32_t clutchBeginning, std::int32_t clutchEnd, std::int32_t brakeBeginning,
                        std::int32_t gasBeginning, std::int32_t gasEnd)
        : values_{clutchBeginning, clutchEnd, brakeBeginning, 0, gasBeginning, gasEnd} {}

    constexpr std::int32_t& operator[](DeadZone z) { return values_[static_cast<std::size_t>(z)]; }
    constexpr std::int32_t operator[](DeadZone z) const { return values_[static_cast<std::size_t>(z)]; }
    // Both dead zones of z's pedal together.
    constexpr std::int64_t pairTotal(DeadZone z) const {
        return static_cast<std::int64_t>((*this)[z]) + (*this)[partnerOf(z)];
    }

    bool operator==(const DeadZones&) const = default;

private:
    std::array<std::int32_t, kDeadZoneCount> values_{};
};

// What a write of settings carries: the dead zones and the brake force (0..100).
struct PedalSettings {
    DeadZones deadZones;
    std::int32_t brakeForce = 0;
    bool operator==(const PedalSettings&) const = default;
};

// The two dead zones of a pedal together leave at least this much of the drag range free.
constexpr std::int32_t kPairGap = 165;
// The most both dead zones of a pedal may be together, for a drag range of `range` units
// (65536 with the supported set).
constexpr std::int32_t pairLimit(std::int32_t range) { return range - kPairGap; }
constexpr std::int32_t kPairLimit = pairLimit(65536);

}  // namespace zentrove

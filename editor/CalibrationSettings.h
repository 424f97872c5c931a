#pragma once
// The seven values the user edits: a dead zone at each end of each pedal's travel, and the
// brake force; with the flags that say whether they were changed or applied.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "pedalset/DeadZones.h"

namespace zentrove {

// An element the user edits: a dead zone's handle, the brake force's slider, or none.
enum class Setting : std::int8_t {
    None = -1,
    ClutchBeginning,
    ClutchEnd,
    BrakeBeginning,
    BrakeEnd,
    GasBeginning,
    GasEnd,
    BrakeForce,
};
constexpr Setting settingOf(DeadZone z) { return static_cast<Setting>(z); }
constexpr std::optional<DeadZone> deadZoneOf(Setting s) {
    if (s == Setting::None || s == Setting::BrakeForce) return std::nullopt;
    return static_cast<DeadZone>(s);
}
static_assert(settingOf(DeadZone::GasEnd) == Setting::GasEnd && settingOf(DeadZone::ClutchBeginning) == Setting::ClutchBeginning);

struct CalibrationSettings {
    static constexpr std::int32_t kFullScale = 65535;
    static constexpr double kKeyStepUnits = 65.535;

    // What the screen shows before a set's values come.
    PedalSettings values{initialDeadZones(), 0};
    PedalSettings saved{};  // the values a cancelled drag goes back to
    bool settingsChanged = false;
    bool settingsApplied = false;
    bool brakeForceEdited = false;

    // One key step on element s; returns settingsChanged afterwards, or false when the step
    // does not apply to that element (vertical keys move dead zones, horizontal the brake force,
    // page keys both).
    // `range` is the drag range, which sets the pair limit (maxDeadZone).
    bool adjustSelected(Setting s, double step, bool vertical, std::int32_t range);
    // The most that dead zone z may be with the other one of its pedal as it is, for drag and
    // keys alike: both together at most range - 165, and within what the connected set can hold
    // (`setLimit`, installed by the settings read; none before it).
    std::int32_t maxDeadZone(DeadZone z, std::int32_t range) const;
    std::function<std::int32_t(const DeadZones& deadZones, DeadZone z)> setLimit;
    // The brake-force rule: the device's value is taken over unless the user set one and the
    // device has not reported a different value since.
    std::int32_t syncBrakeForce(std::int32_t deviceValue, bool deviceValueChanged);
    void snapshot();
    void restore();

private:
    static constexpr DeadZones initialDeadZones() {
        DeadZones d{120, 80, 256, 160, 20};
        d[DeadZone::BrakeEnd] = 80;
        return d;
    }
};

}  // namespace zentrove

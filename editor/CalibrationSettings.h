#pragma once
// The seven values the user edits: a dead zone at each end of each pedal's travel, and the
// brake force; with the flags that say whether they were changed or applied.
#include <array>
#include <cstdint>
#include <functional>

namespace zentrove {

// Names an editable element: 0..5 an entry of deadZone, 6 the brake force, -1 none.
using SettingIndex = std::int32_t;
constexpr SettingIndex kNoSetting = -1;
constexpr SettingIndex kBrakeForceSetting = 6;

// deadZone layout: even index = end of the travel, odd = beginning; axis = index / 2
// (clutch 0/1, brake 2/3, gas 4/5). The brake has no end dead zone; entry 2 stays 0.
struct CalibrationSettings {
    static constexpr std::int32_t kFullScale = 65535;
    static constexpr double kKeyStepUnits = 65.535;

    std::array<std::int32_t, 6> deadZone{80, 120, 80, 256, 20, 160};
    std::array<std::int32_t, 6> savedDeadZone{};
    std::int32_t brakeForce = 0;
    std::int32_t savedBrakeForce = 0;
    bool settingsChanged = false;
    bool settingsApplied = false;
    bool brakeForceEdited = false;

    // One key step on element s; returns settingsChanged afterwards, or false when the step
    // does not apply to that element (vertical keys move dead zones, horizontal the brake force,
    // page keys both).
    // `range` is the drag range, which sets the pair limit (maxDeadZone).
    bool adjustSelected(SettingIndex s, double step, bool vertical, std::int32_t range);
    // The most that dead zone i may be with the other one of its axis as it is, for drag and
    // keys alike: both together at most range - 165, and within what the connected set can hold
    // (`setLimit`, installed by the settings read; none before it).
    std::int32_t maxDeadZone(SettingIndex i, std::int32_t range) const;
    std::function<std::int32_t(const std::array<std::int32_t, 6>& deadZone, SettingIndex i)> setLimit;
    // The brake-force rule: the device's value is taken over unless the user set one and the
    // device has not reported a different value since.
    std::int32_t syncBrakeForce(std::int32_t deviceValue, bool deviceValueChanged);
    void snapshot();
    void restore();
};

}  // namespace zentrove

#pragma once
// The seven values the user edits: a dead zone at each end of each pedal's travel, and the
// brake force; with the flags that say whether they were changed or applied.
#include <array>
#include <cstdint>
#include <functional>

#include "pedalset/DeadZones.h"

namespace zentrove {

// Names an editable element: a DeadZoneSlot, the brake force, or none.
using SettingIndex = std::int32_t;
constexpr SettingIndex kNoSetting = -1;
constexpr SettingIndex kBrakeForceSetting = 6;
constexpr bool isDeadZoneSetting(SettingIndex s) { return s >= 0 && s < kBrakeForceSetting; }
constexpr std::size_t slotOf(SettingIndex s) { return static_cast<std::size_t>(s); }

struct CalibrationSettings {
    static constexpr std::int32_t kFullScale = 65535;
    static constexpr double kKeyStepUnits = 65.535;

    DeadZones deadZone{80, 120, 80, 256, 20, 160};
    DeadZones savedDeadZone{};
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
    std::function<std::int32_t(const DeadZones& deadZone, SettingIndex i)> setLimit;
    // The brake-force rule: the device's value is taken over unless the user set one and the
    // device has not reported a different value since.
    std::int32_t syncBrakeForce(std::int32_t deviceValue, bool deviceValueChanged);
    void snapshot();
    void restore();
};

}  // namespace zentrove

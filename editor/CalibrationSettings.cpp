/*
 * Applies user edits to the dead zones and the brake force within their limits, and settles
 * whether the user's or the device's brake force counts. An edit in adjustSelected raises
 * brakeForceEdited, which makes syncBrakeForce keep the user's value until the device reports a
 * change. Snapshot and restore copy the values but leave the flags alone.
 */
#include "editor/CalibrationSettings.h"

#include <algorithm>
#include <cmath>

namespace zentrove {
namespace {

// Truncates toward zero and clamps; the clamp comes first so that no out-of-range double is
// converted to an int.
std::int32_t truncClamp(double v, std::int32_t hi) {
    return static_cast<std::int32_t>(std::trunc(std::clamp(v, 0.0, static_cast<double>(hi))));
}

}  // namespace

std::int32_t CalibrationSettings::maxDeadZone(SettingIndex i, std::int32_t range) const {
    if (!isDeadZoneSetting(i)) return 0;
    // A pair limit of 1000 with the partner at 120 leaves 880; a negative remainder ends as 0
    // below.
    std::int32_t most = std::min(pairLimit(range) - deadZone[partnerOf(slotOf(i))], kFullScale);
    if (setLimit) most = std::min(most, setLimit(deadZone, i));
    return std::max(most, 0);
}

bool CalibrationSettings::adjustSelected(SettingIndex s, double step, bool vertical, std::int32_t range) {
    // Smaller steps are bound to one direction per element; larger ones skip this test.
    if (std::fabs(step) < 2.0) {
        if (vertical && s == kBrakeForceSetting) return false;
        if (!vertical && s != kBrakeForceSetting) return false;
    }
    if (isDeadZoneSetting(s)) {
        // Up moves a handle up: the end dead zone shrinks, the beginning grows.
        const std::size_t slot = slotOf(s);
        const double sign = isEndSlot(slot) ? -1.0 : 1.0;
        // One step up takes an end zone from 120 to 54 (54.465 truncated).
        const std::int32_t v = truncClamp(deadZone[slot] + step * kKeyStepUnits * sign, maxDeadZone(s, range));
        if (v != deadZone[slot]) {
            deadZone[slot] = v;
            settingsChanged = true;
        }
    } else if (s == kBrakeForceSetting) {
        // Set even when the value is already at its limit.
        brakeForceEdited = true;
        const std::int32_t v = truncClamp(brakeForce + step, 100);
        if (v != brakeForce) {
            brakeForce = v;
            settingsChanged = true;
        }
    }
    return settingsChanged;
}

std::int32_t CalibrationSettings::syncBrakeForce(std::int32_t deviceValue, bool deviceValueChanged) {
    if (deviceValueChanged) {
        brakeForceEdited = false;
        brakeForce = deviceValue;
    } else if (!brakeForceEdited) {
        brakeForce = deviceValue;
    }
    return brakeForce;
}

void CalibrationSettings::snapshot() {
    savedDeadZone = deadZone;
    savedBrakeForce = brakeForce;
}

void CalibrationSettings::restore() {
    deadZone = savedDeadZone;
    brakeForce = savedBrakeForce;
}

}  // namespace zentrove

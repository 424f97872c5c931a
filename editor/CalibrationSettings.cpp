/*
 * Holds the edited pedal values and the rules for changing them. adjustSelected turns a key step
 * into a new value and keeps a dead zone within maxDeadZone, while syncBrakeForce settles whether
 * the device's or the user's brake force stands.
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

std::int32_t CalibrationSettings::maxDeadZone(DeadZone z, std::int32_t range) const {
    const DeadZones& d = values.deadZones;
    std::int32_t most = std::min(pairLimit(range) - d[partnerOf(z)], kFullScale);
    // The set's limit can only lower what the pair limit leaves, never raise it.
    if (setLimit) most = std::min(most, setLimit(d, z));
    // The partner alone may use up the whole limit. A negative result would give std::clamp an
    // upper bound below its lower one.
    return std::max(most, 0);
}

bool CalibrationSettings::adjustSelected(Setting s, double step, bool vertical, std::int32_t range) {
    // Small steps are tied to one direction; from 2 upwards a step reaches any element.
    if (std::fabs(step) < 2.0) {
        if (vertical && s == Setting::BrakeForce) return false;
        if (!vertical && s != Setting::BrakeForce) return false;
    }
    if (const auto z = deadZoneOf(s)) {
        // Up moves a handle up: the end dead zone shrinks, the beginning grows.
        std::int32_t& value = values.deadZones[*z];
        const double sign = endOf(*z) == TravelEnd::End ? -1.0 : 1.0;
        // One step up from 100 gives 165 for a beginning (165.535 truncated) and 34 for an end.
        const std::int32_t v = truncClamp(value + step * kKeyStepUnits * sign, maxDeadZone(*z, range));
        if (v != value) {
            value = v;
            settingsChanged = true;
        }
    } else if (s == Setting::BrakeForce) {
        brakeForceEdited = true;
        const std::int32_t v = truncClamp(values.brakeForce + step, 100);
        if (v != values.brakeForce) {
            values.brakeForce = v;
            settingsChanged = true;
        }
    }
    return settingsChanged;
}

std::int32_t CalibrationSettings::syncBrakeForce(std::int32_t deviceValue, bool deviceValueChanged) {
    if (deviceValueChanged) {
        brakeForceEdited = false;
        values.brakeForce = deviceValue;
    } else if (!brakeForceEdited) {
        values.brakeForce = deviceValue;
    }
    return values.brakeForce;
}

void CalibrationSettings::snapshot() {
    saved = values;
}

void CalibrationSettings::restore() {
    values = saved;
}

}  // namespace zentrove

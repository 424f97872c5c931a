/*
 * Applies what the pointer, the keys and the set do to one CalibrationSettings, and times the
 * hint. A drag starts with grab, which saves the values, and goes on with dragTo, which changes
 * them. It ends with release, which keeps them, or with cancelDrag or an empty dragTo, which bring
 * the saved ones back. Outside a drag, dragTo and cancelDrag do nothing.
 */
#include "editor/Editor.h"

#include <algorithm>
#include <utility>

namespace zentrove {

void Editor::connecting() {
    settings_.brakeForceEdited = false;
    settings_.setLimit = nullptr;
}

void Editor::connected(bool yes) {
    if (yes) settings_.settingsApplied = false;
    settings_.settingsChanged = false;
}

void Editor::takeFromSet(const DeadZones& deadZones,
                         std::function<std::int32_t(const DeadZones&, DeadZone)> setLimit) {
    settings_.values.deadZones = deadZones;
    settings_.setLimit = std::move(setLimit);
}

void Editor::forgetEdits() {
    settings_.brakeForceEdited = false;
    settings_.settingsChanged = false;
}

void Editor::markApplied() { settings_.settingsApplied = true; }

void Editor::followSetBrakeForce(std::int32_t deviceValue, bool deviceValueChanged) {
    settings_.syncBrakeForce(deviceValue, deviceValueChanged);
}

void Editor::putEdit(const PedalSettings& settings) {
    settings_.values = settings;
    // Without this the next followSetBrakeForce would put the device's value over the one just
    // loaded.
    settings_.brakeForceEdited = true;
    settings_.settingsChanged = true;
}

void Editor::setDeadZones(const DeadZones& deadZones, bool changed) {
    settings_.values.deadZones = deadZones;
    settings_.settingsChanged = changed;
}

void Editor::hover(Setting element) { hovered_ = element; }

void Editor::grab(Setting element) {
    settings_.snapshot();
    moving_ = element;
    // A press beside all elements keeps the selection, so the keys go on acting on the last one.
    if (moving_ != Setting::None) selected_ = moving_;
}

void Editor::pointerMoved(std::uint32_t now, int hintX, int hintY) {
    const std::int32_t prev = hint_.kind;
    if (const auto z = deadZoneOf(hovered_)) hint_.kind = endOf(*z) == TravelEnd::End ? kEndHint : kBeginningHint;
    else if (hovered_ == Setting::BrakeForce) hint_.kind = kBrakeForceHint;
    else if (prev != kNoHint) hint_.hideTime = now + 100;
    // Armed only when there was no hint before. Moving straight from one element to another
    // changes the kind but does not restart the delay.
    if (hint_.kind != kNoHint && prev == kNoHint && hint_.startTime == 0) {
        hint_.startTime = now;
        hint_.hideTime = 0;
    }
    hint_.x = hintX;
    hint_.y = hintY;
}

void Editor::dragTo(std::optional<std::int32_t> value, std::int32_t range) {
    if (moving_ == Setting::None) return;
    if (!value) {
        moving_ = Setting::None;
        settings_.restore();
        return;
    }
    settings_.settingsChanged = true;
    if (moving_ == Setting::BrakeForce) {
        if (*value != settings_.values.brakeForce) {
            settings_.brakeForceEdited = true;
            settings_.values.brakeForce = *value;
        }
        return;
    }
    // Always has a value here, as None and BrakeForce have returned above.
    const DeadZone z = *deadZoneOf(moving_);
    // The limit counts the partner as it stands, so a drag stops there and does not push the other
    // dead zone back.
    settings_.values.deadZones[z] = std::clamp(*value, 0, settings_.maxDeadZone(z, range));
}

void Editor::cancelDrag() {
    if (moving_ == Setting::None) return;
    moving_ = Setting::None;
    settings_.restore();
}

bool Editor::stepSelected(double size, bool vertical, std::int32_t range) {
    return settings_.adjustSelected(selected_, size, vertical, range);
}

void Editor::advanceHint(std::uint32_t now) {
    // Hiding waits for the delay too: armed at 1000 and left at 1100, a hint gets hideTime 1200
    // but is cleared only from 1500 on.
    if (hint_.startTime != 0 && now - hint_.startTime >= kHintDelayMs) {
        if ((hint_.hideTime != 0 && now >= hint_.hideTime) || moving_ != Setting::None) {
            hint_.kind = kNoHint;
            hint_.hideTime = 0;
            hint_.startTime = 0;
        }
    } else if (hovered_ == Setting::None && hint_.hideTime == 0) {
        hint_.hideTime = now;
    }
}

}  // namespace zentrove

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

void Editor::takeFromSet(const DeadZones& deadZone,
                         std::function<std::int32_t(const DeadZones&, SettingIndex)> setLimit) {
    settings_.deadZone = deadZone;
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

void Editor::putEdit(const DeadZones& deadZone, std::int32_t brakeForce) {
    settings_.deadZone = deadZone;
    settings_.brakeForce = brakeForce;
    settings_.brakeForceEdited = true;
    settings_.settingsChanged = true;
}

void Editor::setDeadZones(const DeadZones& deadZone, bool changed) {
    settings_.deadZone = deadZone;
    settings_.settingsChanged = changed;
}

void Editor::hover(SettingIndex element) { hovered_ = element; }

void Editor::grab(SettingIndex element) {
    settings_.snapshot();
    moving_ = element;
    if (moving_ != kNoSetting) selected_ = moving_;
}

void Editor::pointerMoved(std::uint32_t now, int hintX, int hintY) {
    const std::int32_t prev = hint_.kind;
    if (isDeadZoneSetting(hovered_)) hint_.kind = isEndSlot(slotOf(hovered_)) ? kEndHint : kBeginningHint;
    else if (hovered_ == kBrakeForceSetting) hint_.kind = kBrakeForceHint;
    else if (prev != kNoHint) hint_.hideTime = now + 100;
    if (hint_.kind != kNoHint && prev == kNoHint && hint_.startTime == 0) {
        hint_.startTime = now;
        hint_.hideTime = 0;
    }
    hint_.x = hintX;
    hint_.y = hintY;
}

void Editor::dragTo(std::optional<std::int32_t> value, std::int32_t range) {
    if (moving_ == kNoSetting) return;
    if (!value) {
        moving_ = kNoSetting;
        settings_.restore();
        return;
    }
    settings_.settingsChanged = true;
    if (moving_ == kBrakeForceSetting) {
        if (*value != settings_.brakeForce) {
            settings_.brakeForceEdited = true;
            settings_.brakeForce = *value;
        }
        return;
    }
    settings_.deadZone[slotOf(moving_)] = std::clamp(*value, 0, settings_.maxDeadZone(moving_, range));
}

void Editor::cancelDrag() {
    if (moving_ == kNoSetting) return;
    moving_ = kNoSetting;
    settings_.restore();
}

bool Editor::stepSelected(double size, bool vertical, std::int32_t range) {
    return settings_.adjustSelected(selected_, size, vertical, range);
}

void Editor::advanceHint(std::uint32_t now) {
    if (hint_.startTime != 0 && now - hint_.startTime >= kHintDelayMs) {
        if ((hint_.hideTime != 0 && now >= hint_.hideTime) || moving_ != kNoSetting) {
            hint_.kind = kNoHint;
            hint_.hideTime = 0;
            hint_.startTime = 0;
        }
    } else if (hovered_ == kNoSetting && hint_.hideTime == 0) {
        hint_.hideTime = now;
    }
}

}  // namespace zentrove

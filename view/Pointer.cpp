// What lies under the pointer: the element hovered (with the button states and the cursor that
// go with it), the element a press grabs, and the value a drag gives; the editor keeps them.
#include <algorithm>
#include <cmath>

#include "view/CalibrationView.h"
#include "view/Layout.h"

namespace zentrove {

using namespace layout;

std::int32_t CalibrationView::dragRange(const FrameInputs& in) const { return supported(in) ? 65536 : 1024; }

std::int32_t CalibrationView::buttonAt(int x, int y, const FrameInputs& in) {
    if (!inButtonColumn(x)) return kPressNone;
    if (inButtonRows(y, kFactoryButtonTop) && in.buttonStates.factory != kDisabled) return kPressFactory;
    if (inButtonRows(y, kApplyButtonTop) && in.buttonStates.apply != kDisabled) return kPressApply;
    return kPressNone;
}

CalibrationView::Hover CalibrationView::hoverAt(bool pressed, int x, int y, const FrameInputs& c) const {
    Hover h;
    h.buttonStates = c.buttonStates;
    if (!c.connected) {
        h.buttonStates = {kDisabled, kDisabled};
        return h;
    }
    const CalibrationSettings& settings = editor_.settings();
    ButtonStates& states = h.buttonStates;
    h.element = kNoSetting;
    const bool overButtons = inButtonColumn(x) && c.pressedButton >= kPressNone;
    const int down = pressed ? 1 : 0;
    if (overButtons) {
        states.factory = inButtonRows(y, kFactoryButtonTop) ? kHovered + down : kNormal;
        states.apply =
            inButtonRows(y, kApplyButtonTop) && !settings.settingsApplied ? kHovered + down : kNormal;
    } else {
        states.factory = states.apply = kNormal;
    }
    if (c.applyTime != 0) states.factory = states.apply = kDisabled;
    if (settings.settingsApplied || !settings.settingsChanged) states.apply = kDisabled;
    const bool handDue = overButtons && inButtonRows(y, kApplyButtonTop) && c.applyTime == 0 &&
                         !settings.settingsApplied && settings.settingsChanged;

    bool handleHit = false, thumbHit = false;
    const int k = pixelDivisor(c);
    for (const std::size_t slot : kStoredSlots) {
        const int q = settings.deadZone[slot] / 4 / k;
        const int row = isEndSlot(slot) ? endHandleRow(q) : beginningHandleRow(q);
        if (onHandleColumns(x, pedalOf(slot)) && hoversHandle(y, row)) {
            h.element = static_cast<SettingIndex>(slot);
            handleHit = true;
        }
    }
    if (c.productId != 0 && onThumb(x, y, settings.brakeForce)) {
        h.element = kBrakeForceSetting;
        thumbHit = true;
    }

    const SettingIndex moving = editor_.moving();
    if (handleHit || isDeadZoneSetting(moving)) h.cursor = CursorShape::SizeNS;
    else if (thumbHit || moving == kBrakeForceSetting) h.cursor = CursorShape::SizeWE;
    else if (handDue) h.cursor = CursorShape::Hand;
    return h;
}

SettingIndex CalibrationView::grabbedAt(int x, int y, const FrameInputs& in) const {
    const CalibrationSettings& settings = editor_.settings();
    SettingIndex grabbed = kNoSetting;
    const int k = pixelDivisor(in);
    for (int pedal = 0; pedal < kPedalCount; ++pedal) {
        if (!onHandleColumns(x, pedal)) continue;
        const std::size_t e = endSlot(pedal), o = beginningSlot(pedal);
        // The brake's end has no handle on screen but is grabbed at the top of its track as
        // the other ends are.
        if (grabsEndHandle(y, endHandleRow(settings.deadZone[e] / 4 / k))) grabbed = static_cast<SettingIndex>(e);
        if (grabsBeginningHandle(y, beginningHandleRow(settings.deadZone[o] / 4 / k)))
            grabbed = static_cast<SettingIndex>(o);
    }
    if (onThumb(x, y, settings.brakeForce)) grabbed = kBrakeForceSetting;
    return grabbed;
}

std::optional<std::int32_t> CalibrationView::dragValue(SettingIndex element, int x, int y, const FrameInputs& in) const {
    if (element == kBrakeForceSetting) {
        if (!inSliderDragRows(y)) return std::nullopt;
        return std::clamp(static_cast<int>(std::trunc(static_cast<float>(x - kSliderLeft) / kSliderStep)), 0, 100);
    }
    if (!isDeadZoneSetting(element)) return std::nullopt;
    const std::size_t slot = slotOf(element);
    if (!inHandleDragZone(x, y, pedalOf(slot))) return std::nullopt;
    const int k = pixelDivisor(in);
    return std::max(0, isEndSlot(slot) ? endValueAt(y, k) : beginningValueAt(y, k));
}

}  // namespace zentrove

// What lies under the pointer: the element hovered (with the button states and the cursor that
// go with it), the element a press grabs, and the value a drag gives; the editor keeps them.
#include <algorithm>
#include <cmath>

#include "view/CalibrationView.h"
#include "view/Layout.h"

namespace zentrove {

using namespace layout;

// One more than the largest raw value fullScale gives for the same device: 65536 against 65535, or
// 1024 against 1023.
std::int32_t CalibrationView::dragRange(const FrameInputs& in) const { return supported(in) ? 65536 : 1024; }

// Reads the states handed in with the frame, not fresh ones. A disabled button takes no press: the
// point falls through to kPressNone.
std::int32_t CalibrationView::buttonAt(int x, int y, const FrameInputs& in) {
    if (!inButtonColumn(x)) return kPressNone;
    if (inButtonRows(y, kFactoryButtonTop) && in.buttonStates.factory != kDisabled) return kPressFactory;
    if (inButtonRows(y, kApplyButtonTop) && in.buttonStates.apply != kDisabled) return kPressApply;
    return kPressNone;
}

// Button states are worked out afresh from the pointer, then overruled by what the settings allow,
// so the order of the steps matters. Element and cursor follow from the handles and the slider's
// thumb.
CalibrationView::Hover CalibrationView::hoverAt(bool pressed, int x, int y, const FrameInputs& c) const {
    Hover h;
    h.buttonStates = c.buttonStates;
    if (!c.connected) {
        h.buttonStates = {kDisabled, kDisabled};
        return h;
    }
    const CalibrationSettings& settings = editor_.settings();
    ButtonStates& states = h.buttonStates;
    h.element = Setting::None;
    // A pressedButton below kPressNone keeps both buttons from reacting to the pointer.
    const bool overButtons = inButtonColumn(x) && c.pressedButton >= kPressNone;
    // Added to kHovered, this gives the next state up for a button held down.
    const int down = pressed ? 1 : 0;
    if (overButtons) {
        states.factory = inButtonRows(y, kFactoryButtonTop) ? kHovered + down : kNormal;
        states.apply =
            inButtonRows(y, kApplyButtonTop) && !settings.settingsApplied ? kHovered + down : kNormal;
    } else {
        states.factory = states.apply = kNormal;
    }
    // These two checks must come after the hover states, which they override: a running applyTime
    // turns off both buttons, and Apply is also off when already applied or when nothing has
    // changed.
    if (c.applyTime != 0) states.factory = states.apply = kDisabled;
    if (settings.settingsApplied || !settings.settingsChanged) states.apply = kDisabled;
    const bool handDue = overButtons && inButtonRows(y, kApplyButtonTop) && c.applyTime == 0 &&
                         !settings.settingsApplied && settings.settingsChanged;

    bool handleHit = false, thumbHit = false;
    const int k = pixelDivisor(c);
    for (const DeadZone z : kDrawnHandles) {
        // Brings a raw value to graph rows: 65535 / 4 / 64 and 1023 / 4 / 1 both give 255.
        // graphRows divides the same way, so the rows tested here match the handles drawn.
        const int q = settings.values.deadZones[z] / 4 / k;
        const int row = endOf(z) == TravelEnd::End ? endHandleRow(q) : beginningHandleRow(q);
        if (onHandleColumns(x, pedalOf(z)) && hoversHandle(y, row)) {
            // The loop goes on after a hit, so of two overlapping handles the later one in
            // kDrawnHandles is hovered.
            h.element = settingOf(z);
            handleHit = true;
        }
    }
    if (c.productId != 0 && onThumb(x, y, settings.values.brakeForce)) {
        h.element = Setting::BrakeForce;
        thumbHit = true;
    }

    const Setting moving = editor_.moving();
    // A dead zone being dragged keeps the vertical cursor even when the pointer has left its
    // handle.
    if (handleHit || deadZoneOf(moving)) h.cursor = CursorShape::SizeNS;
    else if (thumbHit || moving == Setting::BrakeForce) h.cursor = CursorShape::SizeWE;
    else if (handDue) h.cursor = CursorShape::Hand;
    return h;
}

Setting CalibrationView::grabbedAt(int x, int y, const FrameInputs& in) const {
    const DeadZones& d = editor_.settings().values.deadZones;
    Setting grabbed = Setting::None;
    const int k = pixelDivisor(in);
    for (int pedal = 0; pedal < kPedalCount; ++pedal) {
        if (!onHandleColumns(x, pedal)) continue;
        const DeadZone e = deadZoneAt(pedal, TravelEnd::End), o = deadZoneAt(pedal, TravelEnd::Beginning);
        // The brake's end has no handle on screen but is grabbed at the top of its track as
        // the other ends are.
        if (grabsEndHandle(y, endHandleRow(d[e] / 4 / k))) grabbed = settingOf(e);
        // Tested after the end, so where both are in reach the beginning is grabbed; the thumb,
        // tested last, beats both.
        if (grabsBeginningHandle(y, beginningHandleRow(d[o] / 4 / k))) grabbed = settingOf(o);
    }
    if (onThumb(x, y, editor_.settings().values.brakeForce)) grabbed = Setting::BrakeForce;
    return grabbed;
}

std::optional<std::int32_t> CalibrationView::dragValue(Setting element, int x, int y, const FrameInputs& in) const {
    if (element == Setting::BrakeForce) {
        // No value, as opposed to 0, tells the caller that the pointer is outside the area where
        // the drag counts.
        if (!inSliderDragRows(y)) return std::nullopt;
        // Partial steps are dropped: 2.9 steps right of kSliderLeft gives 2. Positions beyond
        // either end stop at 0 or 100.
        return std::clamp(static_cast<int>(std::trunc(static_cast<float>(x - kSliderLeft) / kSliderStep)), 0, 100);
    }
    const auto z = deadZoneOf(element);
    if (!z || !inHandleDragZone(x, y, pedalOf(*z))) return std::nullopt;
    const int k = pixelDivisor(in);
    // A negative result is raised to 0; no upper limit is applied here.
    return std::max(0, endOf(*z) == TravelEnd::End ? endValueAt(y, k) : beginningValueAt(y, k));
}

}  // namespace zentrove

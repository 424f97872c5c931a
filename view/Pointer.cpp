// The mouse side of the editor: the hover test (element under the pointer, button states,
// cursor), the press that grabs an element, the drag within its zone, and the hint's arming.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Clock.h"
#include "view/CalibrationView.h"
#include "view/Layout.h"

namespace zentrove {

using namespace layout;

// One above fullScale() for either kind of device. dragElement hands it to maxDeadZone as the
// range that bounds a dragged value.
std::int32_t CalibrationView::dragRange(const FrameInputs& in) const { return supported(in) ? 65536 : 1024; }

// Goes by the button states of the frame it is given, so a disabled button yields kPressNone even
// with the pointer on it.
std::int32_t CalibrationView::buttonAt(int x, int y, const FrameInputs& in) {
    if (!inButtonColumn(x)) return kPressNone;
    if (inButtonRows(y, kFactoryButtonTop) && in.buttonStates[kFactoryStateSlot] != kDisabled) return kPressFactory;
    if (inButtonRows(y, kApplyButtonTop) && in.buttonStates[kApplyStateSlot] != kDisabled) return kPressApply;
    return kPressNone;
}

// The new button states are returned, not stored, while hoverDZIndex and the cursor are set as
// side effects. dragElement later picks the hint from that hoverDZIndex.
std::array<std::int32_t, 4> CalibrationView::updateHover(bool pressed, int x, int y, const FrameInputs& c) {
    std::array<std::int32_t, 4> states = c.buttonStates;
    if (!c.connected) {
        states.fill(kDisabled);
        if (window != nullptr) window->setCursor(CursorShape::Arrow);
        return states;
    }
    hoverDZIndex = kNoSetting;
    const bool overButtons = inButtonColumn(x) && c.pressedButton >= kPressNone;
    const int down = pressed ? 1 : 0;
    if (overButtons) {
        // The pressed look is kHovered + 1, so the two state values must stay adjacent.
        states[kFactoryStateSlot] = inButtonRows(y, kFactoryButtonTop) ? kHovered + down : kNormal;
        states[kApplyStateSlot] =
            inButtonRows(y, kApplyButtonTop) && !settings.settingsApplied ? kHovered + down : kNormal;
    } else {
        states[kFactoryStateSlot] = states[kApplyStateSlot] = kNormal;
    }
    // These two overrides must follow the hover states above, because being disabled wins over
    // being hovered or pressed.
    if (c.applyTime != 0) states[kFactoryStateSlot] = states[kApplyStateSlot] = kDisabled;
    if (settings.settingsApplied || !settings.settingsChanged) states[kApplyStateSlot] = kDisabled;
    const bool handDue = overButtons && inButtonRows(y, kApplyButtonTop) && c.applyTime == 0 &&
                         !settings.settingsApplied && settings.settingsChanged;

    bool handleHit = false, thumbHit = false;
    const int k = pixelDivisor(c);
    for (const std::size_t slot : kStoredSlots) {
        // Turns a stored value into pixel rows: 25600 on a supported device gives 25600 / 4 / 64 =
        // 100, and 400 on any other gives 400 / 4 / 1 = 100.
        const int q = settings.deadZone[slot] / 4 / k;
        const int row = isEndSlot(slot) ? endHandleRow(q) : beginningHandleRow(q);
        // The loop has no break, so where handles overlap the later slot in kStoredSlots is the
        // hovered one.
        if (onHandleColumns(x, pedalOf(slot)) && hoversHandle(y, row)) {
            hoverDZIndex = static_cast<SettingIndex>(slot);
            handleHit = true;
        }
    }
    if (c.productId != 0 && onThumb(x, y, settings.brakeForce)) {
        hoverDZIndex = kBrakeForceSetting;
        thumbHit = true;
    }

    if (window == nullptr) return states;
    // Testing movingDZIndex as well keeps the drag's cursor while the pointer has slipped off the
    // element it is moving.
    if (handleHit || isDeadZoneSetting(movingDZIndex)) window->setCursor(CursorShape::SizeNS);
    else if (thumbHit || movingDZIndex == kBrakeForceSetting) window->setCursor(CursorShape::SizeWE);
    else if (handDue) window->setCursor(CursorShape::Hand);
    // SDL keeps the last cursor set; the arrow must come back over empty space.
    else window->setCursor(CursorShape::Arrow);
    return states;
}

// Starts a drag by naming the element in movingDZIndex, which dragElement then acts on. The
// snapshot comes before any change, so that dragElement can restore the values held at the press.
void CalibrationView::grabElement(int x, int y, const FrameInputs& in) {
    settings.snapshot();
    movingDZIndex = kNoSetting;
    const int k = pixelDivisor(in);
    // Later hits replace earlier ones: where both handles of a pedal can be grabbed the beginning
    // wins, and the brake force thumb, tested last, wins over both.
    for (int pedal = 0; pedal < kPedalCount; ++pedal) {
        if (!onHandleColumns(x, pedal)) continue;
        const std::size_t e = endSlot(pedal), o = beginningSlot(pedal);
        // The brake's end has no handle on screen but is grabbed at the top of its track as
        // the other ends are.
        if (grabsEndHandle(y, endHandleRow(settings.deadZone[e] / 4 / k))) movingDZIndex = static_cast<SettingIndex>(e);
        if (grabsBeginningHandle(y, beginningHandleRow(settings.deadZone[o] / 4 / k)))
            movingDZIndex = static_cast<SettingIndex>(o);
    }
    if (onThumb(x, y, settings.brakeForce)) movingDZIndex = kBrakeForceSetting;
    // A press on empty space ends up here with kNoSetting and leaves the earlier selection
    // standing.
    if (movingDZIndex != kNoSetting) selectedDZIndex = movingDZIndex;
}

// Handles the hint first, whether or not something is being dragged, and only then the drag
// itself. It reads the hoverDZIndex left by updateHover and the movingDZIndex left by grabElement.
void CalibrationView::dragElement(int x, int y, DebugSink& debug, const FrameInputs& in) {
    const int k = pixelDivisor(in);
    const std::int32_t R = dragRange(in);
    const std::int32_t prev = hintKind;
    if (hoverDZIndex != kNoSetting) {
        char line[96];
        std::snprintf(line, sizeof line, "point up/down: %d, movingDZIndex: %d\n", hoverDZIndex, movingDZIndex);
        debug.output(line);
    }
    const std::uint32_t now = clock_.now();
    if (isDeadZoneSetting(hoverDZIndex)) hintKind = isEndSlot(slotOf(hoverDZIndex)) ? kEndHint : kBeginningHint;
    else if (hoverDZIndex == kBrakeForceSetting) hintKind = kBrakeForceHint;
    else if (prev != kNoHint) hintHideTime = now + 100;
    // The hint is armed only on the step from no hint to some hint. Passing straight from one
    // element to another changes hintKind but keeps the running start time.
    if (hintKind != kNoHint && prev == kNoHint && hintStartTime == 0) {
        hintStartTime = now;
        hintHideTime = 0;
    }
    const Point origin = hintOrigin(x, y);
    hintX = origin.x;
    hintY = origin.y;

    if (movingDZIndex == kNoSetting) return;
    bool inZone = false;
    if (movingDZIndex == kBrakeForceSetting) inZone = inSliderDragRows(y);
    else if (isDeadZoneSetting(movingDZIndex)) inZone = inHandleDragZone(x, y, pedalOf(slotOf(movingDZIndex)));
    // Leaving the zone cancels the drag: the values return to the snapshot taken at the press, and
    // later moves change nothing until an element is grabbed again.
    if (!inZone) {
        movingDZIndex = kNoSetting;
        settings.restore();
        return;
    }
    settings.settingsChanged = true;

    if (movingDZIndex == kBrakeForceSetting) {
        // Truncation means a value is reached only once its whole step is crossed. The clamp holds
        // positions beyond either end of the slider at 0 or 100.
        const int b = std::clamp(static_cast<int>(std::trunc(static_cast<float>(x - kSliderLeft) / kSliderStep)), 0, 100);
        if (b != settings.brakeForce) {
            settings.brakeForceEdited = true;
            settings.brakeForce = b;
        }
        return;
    }
    const std::size_t slot = slotOf(movingDZIndex);
    // Converts the pointer's row back to device units with the same divisor that places the
    // handle; rows that would give a negative value count as 0.
    std::int32_t v = std::max(0, isEndSlot(slot) ? endValueAt(y, k) : beginningValueAt(y, k));
    v = std::clamp(v, 0, settings.maxDeadZone(movingDZIndex, R));
    settings.deadZone[slot] = v;
}

}  // namespace zentrove

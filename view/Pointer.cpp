// The mouse side of the editor: the hover test (element under the pointer, button states,
// cursor), the press that grabs an element, the drag within its zone, and the hint's arming.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Clock.h"
#include "view/CalibrationView.h"
#include "view/Layout.h"

namespace zentrove {
namespace {

bool in(int v, int lo, int hi) { return v >= lo && v <= hi; }

}  // namespace

using namespace layout;

std::int32_t CalibrationView::dragRange(const FrameInputs& in) const { return supported(in) ? 65536 : 1024; }

std::int32_t CalibrationView::buttonAt(int x, int y, const FrameInputs& in) {
    if (!inButtonColumn(x)) return kPressNone;
    if (inButtonRows(y, kFactoryButtonTop) && in.buttonStates[kFactoryStateSlot] != kDisabled) return kPressFactory;
    if (inButtonRows(y, kApplyButtonTop) && in.buttonStates[kApplyStateSlot] != kDisabled) return kPressApply;
    return kPressNone;
}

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
        states[kFactoryStateSlot] = inButtonRows(y, kFactoryButtonTop) ? kHovered + down : kNormal;
        states[kApplyStateSlot] =
            inButtonRows(y, kApplyButtonTop) && !settings.settingsApplied ? kHovered + down : kNormal;
    } else {
        states[kFactoryStateSlot] = states[kApplyStateSlot] = kNormal;
    }
    if (c.applyTime != 0) states[kFactoryStateSlot] = states[kApplyStateSlot] = kDisabled;
    if (settings.settingsApplied || !settings.settingsChanged) states[kApplyStateSlot] = kDisabled;
    const bool handDue = overButtons && inButtonRows(y, kApplyButtonTop) && c.applyTime == 0 &&
                         !settings.settingsApplied && settings.settingsChanged;

    bool handleHit = false, thumbHit = false;
    const int k = pixelDivisor(c);
    for (SettingIndex i : {0, 1, 3, 4, 5}) {
        const int q = settings.deadZone[static_cast<std::size_t>(i)] / 4 / k;
        const int row = i % 2 == 0 ? endHandleRow(q) : beginningHandleRow(q);
        if (onHandleColumns(x, i / 2) && hoversHandle(y, row)) {
            hoverDZIndex = i;
            handleHit = true;
        }
    }
    if (c.productId != 0 && onThumb(x, y, settings.brakeForce)) {
        hoverDZIndex = kBrakeForceSetting;
        thumbHit = true;
    }

    if (window == nullptr) return states;
    if (handleHit || in(movingDZIndex, 0, 5)) window->setCursor(CursorShape::SizeNS);
    else if (thumbHit || movingDZIndex == kBrakeForceSetting) window->setCursor(CursorShape::SizeWE);
    else if (handDue) window->setCursor(CursorShape::Hand);
    // SDL keeps the last cursor set; the arrow must come back over empty space.
    else window->setCursor(CursorShape::Arrow);
    return states;
}

void CalibrationView::grabElement(int x, int y, const FrameInputs& in) {
    settings.snapshot();
    movingDZIndex = kNoSetting;
    const int k = pixelDivisor(in);
    for (int axis = 0; axis < 3; ++axis) {
        if (!onHandleColumns(x, axis)) continue;
        const int e = 2 * axis, o = e + 1;
        const int qe = settings.deadZone[static_cast<std::size_t>(e)] / 4 / k;
        const int qo = settings.deadZone[static_cast<std::size_t>(o)] / 4 / k;
        if (grabsEndHandle(y, endHandleRow(qe))) movingDZIndex = e;
        if (grabsBeginningHandle(y, beginningHandleRow(qo))) movingDZIndex = o;
    }
    if (onThumb(x, y, settings.brakeForce)) movingDZIndex = kBrakeForceSetting;
    if (movingDZIndex >= 0) selectedDZIndex = movingDZIndex;
}

void CalibrationView::dragElement(int x, int y, DebugSink& debug, const FrameInputs& in) {
    const int k = pixelDivisor(in);
    const std::int32_t R = dragRange(in);
    const std::int32_t prev = hintKind;
    if (hoverDZIndex >= 0) {
        char line[96];
        std::snprintf(line, sizeof line, "point up/down: %d, movingDZIndex: %d\n", hoverDZIndex, movingDZIndex);
        debug.output(line);
    }
    const std::uint32_t now = clock_.now();
    switch (hoverDZIndex) {
        case 0: case 2: case 4: hintKind = kEndHint; break;
        case 1: case 3: case 5: hintKind = kBeginningHint; break;
        case kBrakeForceSetting: hintKind = kBrakeForceHint; break;
        default:
            if (prev != kNoHint) hintHideTime = now + 100;
            break;
    }
    if (hintKind != kNoHint && prev == kNoHint && hintStartTime == 0) {
        hintStartTime = now;
        hintHideTime = 0;
    }
    // The box goes right of and below the pointer, or left of and above it near the edges.
    hintX = x + kHintWidth < 740 ? x + 10 : x - 250;
    hintY = y + kHintHeight <= 360 ? y + 12 : y - 54;

    if (movingDZIndex < 0) return;
    bool inZone = false;
    if (movingDZIndex == kBrakeForceSetting) inZone = inSliderDragRows(y);
    else if (movingDZIndex <= 5) inZone = inHandleDragZone(x, y, movingDZIndex / 2);
    if (!inZone) {
        movingDZIndex = kNoSetting;
        settings.restore();
        return;
    }
    settings.settingsChanged = true;

    if (movingDZIndex == kBrakeForceSetting) {
        const int b = std::clamp(static_cast<int>(std::trunc(static_cast<float>(x - kSliderLeft) / kSliderStep)), 0, 100);
        if (b != settings.brakeForce) {
            settings.brakeForceEdited = true;
            settings.brakeForce = b;
        }
        return;
    }
    const std::size_t i = static_cast<std::size_t>(movingDZIndex);
    const bool end = movingDZIndex % 2 == 0;
    std::int32_t v = std::max(0, end ? endValueAt(y, k) : beginningValueAt(y, k));
    v = std::clamp(v, 0, settings.maxDeadZone(movingDZIndex, R));
    settings.deadZone[i] = v;
}

}  // namespace zentrove

// The mouse side of the editor: the hover test (element under the pointer, button states,
// cursor), the press that grabs an element, the drag within its zone, and the hint's arming.
#include <cmath>
#include <cstdio>

#include "platform/Clock.h"
#include "view/CalibrationView.h"

namespace zentrove {
namespace {

bool in(int v, int lo, int hi) { return v >= lo && v <= hi; }

struct Column {
    int hitLeft, hitRight;    // handle hit x range
    int zoneLeft, zoneRight;  // drag zone x range
};
// Clutch, brake, gas.
constexpr Column kColumns[3] = {{272, 314, 252, 369}, {397, 439, 376, 493}, {527, 569, 506, 623}};

constexpr int kButtonLeft = 630, kButtonRight = 757;

}  // namespace

std::int32_t CalibrationView::dragRange() const { return pixelDivisor() == 64 ? 65536 : 1024; }

void CalibrationView::updateHover(bool pressed, int x, int y, const HoverContext& c) {
    auto& states = c.buttonStates;
    if (!c.connected) {
        states.fill(0);
        if (window != nullptr) window->setCursor(CursorShape::Arrow);
        return;
    }
    hoverDZIndex = kNoSetting;
    const bool overButtons = in(x, kButtonLeft, kButtonRight) && c.pressedButton >= -1;
    const int down = pressed ? 1 : 0;
    if (overButtons) {
        states[3] = in(y, 180, 211) ? 2 + down : 1;
        states[2] = in(y, 330, 361) && !settings.settingsApplied ? 2 + down : 1;
    } else {
        states[3] = states[2] = 1;
    }
    if (c.applyTime != 0) states[3] = states[2] = 0;
    if (settings.settingsApplied || !settings.settingsChanged) states[2] = 0;
    const bool handDue = overButtons && in(y, 330, 361) && c.applyTime == 0 && !settings.settingsApplied &&
                         settings.settingsChanged;

    bool handleHit = false, thumbHit = false;
    {
        std::lock_guard lock(c.mutex);
        const int k = pixelDivisor();
        for (SettingIndex i : {0, 1, 3, 4, 5}) {
            const Column& col = kColumns[i / 2];
            const int q = settings.deadZone[static_cast<std::size_t>(i)] / 4 / k;
            const bool yHit = i % 2 == 0 ? in(y, q + 29, q + 41) : in(y, 285 - q, 297 - q);
            if (in(x, col.hitLeft, col.hitRight) && yHit) {
                hoverDZIndex = i;
                handleHit = true;
            }
        }
        const int b = settings.brakeForce;
        if (productId != 0 && in(x, 265 + 340 * b / 101, 265 + 340 * (b + 1) / 101) && in(y, 350, 362)) {
            hoverDZIndex = kBrakeForceSetting;
            thumbHit = true;
        }
    }

    if (window == nullptr) return;
    if (handleHit || in(movingDZIndex, 0, 5)) window->setCursor(CursorShape::SizeNS);
    else if (thumbHit || movingDZIndex == kBrakeForceSetting) window->setCursor(CursorShape::SizeWE);
    else if (handDue) window->setCursor(CursorShape::Hand);
    // SDL keeps the last cursor set; the arrow must come back over empty space.
    else window->setCursor(CursorShape::Arrow);
}

void CalibrationView::grabElement(int x, int y) {
    settings.snapshot();
    movingDZIndex = kNoSetting;
    const int k = pixelDivisor();
    for (int axis = 0; axis < 3; ++axis) {
        if (!in(x, kColumns[axis].hitLeft, kColumns[axis].hitRight)) continue;
        const int e = 2 * axis, o = e + 1;
        const int qe = settings.deadZone[static_cast<std::size_t>(e)] / 4 / k;
        const int qo = settings.deadZone[static_cast<std::size_t>(o)] / 4 / k;
        if (in(y, qe + 29, qe + 41)) movingDZIndex = e;
        if (in(y, 284 - qo, 296 - qo)) movingDZIndex = o;
    }
    const int b = settings.brakeForce;
    if (in(y, 350, 362) && in(x, 265 + 340 * b / 101, 265 + 340 * (b + 1) / 101)) movingDZIndex = kBrakeForceSetting;
    if (movingDZIndex >= 0) selectedDZIndex = movingDZIndex;
}

void CalibrationView::dragElement(int x, int y, DebugSink& debug) {
    const int k = pixelDivisor();
    const std::int32_t R = dragRange();
    const std::int32_t prev = hintKind;
    if (hoverDZIndex >= 0) {
        char line[96];
        std::snprintf(line, sizeof line, "point up/down: %d, movingDZIndex: %d\n", hoverDZIndex, movingDZIndex);
        debug.output(line);
    }
    const std::uint32_t now = clock_.now();
    switch (hoverDZIndex) {
        case 0: case 2: case 4: hintKind = 3; break;
        case 1: case 3: case 5: hintKind = 2; break;
        case 6: hintKind = 1; break;
        default:
            if (prev != 0) hintHideTime = now + 100;
            break;
    }
    if (hintKind != 0 && prev == 0 && hintStartTime == 0) {
        hintStartTime = now;
        hintHideTime = 0;
    }
    hintX = x + 240 < 740 ? x + 10 : x - 250;
    hintY = y + 42 <= 360 ? y + 12 : y - 54;

    if (movingDZIndex < 0) return;
    bool inZone = false;
    if (movingDZIndex == kBrakeForceSetting) {
        inZone = in(y, 318, 394);
    } else if (movingDZIndex <= 5) {
        const Column& col = kColumns[movingDZIndex / 2];
        inZone = in(x, col.zoneLeft, col.zoneRight) && in(y, 0, 400);
    }
    if (!inZone) {
        movingDZIndex = kNoSetting;
        settings.restore();
        return;
    }
    settings.settingsChanged = true;

    if (movingDZIndex == kBrakeForceSetting) {
        const float step = 340.0f / 101.0f;  // 3.3663366 in single precision
        const int b = std::clamp(static_cast<int>(std::trunc(static_cast<float>(x - 265) / step)), 0, 100);
        if (b != settings.brakeForce) {
            settings.brakeForceEdited = true;
            settings.brakeForce = b;
        }
        return;
    }
    const std::size_t i = static_cast<std::size_t>(movingDZIndex);
    const bool end = movingDZIndex % 2 == 0;
    std::int32_t v = std::max(0, (end ? y - 35 : 290 - y) * 4 * k);
    const std::int32_t limit = R - settings.deadZone[end ? i + 1 : i - 1] - 165;
    v = std::max(0, std::min(v, limit));
    settings.deadZone[i] = v;
}

}  // namespace zentrove

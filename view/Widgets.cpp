// The widgets drawn inside a frame: the two buttons, the brake-force slider and the hint box.
#include <cstdio>

#include "platform/Clock.h"
#include "pedalset/FeatureReport.h"
#include "view/CalibrationView.h"
#include "view/Layout.h"
#include "platform/Messages.h"

namespace zentrove {
namespace {

// Grey levels, each used for red, green and blue alike.
struct LookColours {
    int outline;
    int caption;
};
// Outline grey o (the fill is o / 2) and caption grey of the four looks.
constexpr LookColours kLooks[4] = {{72, 80}, {160, 208}, {208, 255}, {184, 224}};

// Looks the text up anew at each call. The line breaks in the messages count as given lines when
// the box is fitted; null for an unknown kind makes drawHintIfShown draw nothing.
const char* hintText(int kind) {
    switch (kind) {
        case kBrakeForceHint: return tr("Adjust the brake force on the\nbrake pedal to your liking.");
        case kBeginningHint: return tr("Adjust the dead zone at the beginning of\nthe range of travel to your liking.");
        case kEndHint: return tr("Adjust the dead zone at the end of\nthe range of travel to your liking.");
        default: return nullptr;
    }
}

}  // namespace

void CalibrationView::drawButton(Canvas& dc, const char* caption, int top, int look) {
    drawButton(dc, caption, layout::buttonRect(top), look);
}

void CalibrationView::drawButton(Canvas& dc, const char* caption, const Rect& box, int look) {
    // The look is an index into kLooks; anything outside 0 to 3 falls back to the first entry
    // instead of reading past the table.
    const LookColours c = kLooks[look >= 0 && look <= 3 ? look : 0];
    const int o = c.outline, half = c.outline / 2;
    dc.selectPen({2, rgb(o, o, o)});
    dc.selectBrush({rgb(half, half, half)});
    dc.rectangle(box);
    dc.selectFont(textFont.get());
    dc.setTextColor(rgb(c.caption, c.caption, c.caption));
    // The caption goes through fit_, so a long translation is wrapped or shrunk within the button.
    // The fit is stored by box and text, so each caption at each place is worked out separately.
    fit_.draw(dc, caption, box, kAlignCenter | kAlignMiddle | kOneLine);
}

// Turns the hover states into what is drawn, which can differ from them: the settings and the
// calibration in use may disable a button whatever its state.
ButtonLooks CalibrationView::buttonLooks(const FrameInputs& in) const {
    using namespace layout;
    // Pressed shows only on the button the press began on.
    auto lookOf = [&](int state, PressCode button) {
        // hoverAt marks a button as down whenever the pointer is over it during a press. If the
        // press began elsewhere, it is shown as normal, so dragging onto a button does not make it
        // look pushed.
        return state > kHovered && in.pressedButton != button ? kNormal : state;
    };
    ButtonLooks looks;
    // Without a supported device the factory look keeps its default value; drawButtons leaves that
    // button out when the look is negative.
    if (supported(in))
        looks.factory = in.onFactoryCalibration ? kDisabled : lookOf(in.buttonStates.factory, kPressFactory);
    // Apply has a look of its own only when there is something to apply or to report as applied.
    looks.apply = settings().settingsApplied || settings().settingsChanged
                      ? lookOf(in.buttonStates.apply, kPressApply)
                      : kDisabled;
    return looks;
}

void CalibrationView::drawButtons(Canvas& dc, const FrameInputs& in) {
    using namespace layout;
    const ButtonLooks looks = buttonLooks(in);
    if (looks.factory >= 0)
        drawButton(dc, in.onFactoryCalibration ? tr("Factory Calibration") : tr("Reset to Factory"), kFactoryButtonTop,
                   looks.factory);
    // Drawn on every call, unlike the factory button; only its caption and look change.
    drawButton(dc, settings().settingsApplied ? tr("Applied!") : tr("Apply"), kApplyButtonTop, looks.apply);
}

void CalibrationView::drawBrakeForceSlider(Canvas& dc, int b) {
    dc.selectPen({1, rgb(142, 145, 148)});
    dc.selectBrush({rgb(89, 83, 84)});
    dc.rectangle(layout::kSliderTrack);
    dc.selectPen({1, rgb(40, 132, 126)});
    dc.selectBrush({rgb(87, 205, 197)});
    // Drawn after the track so that it lies on top.
    dc.rectangle(layout::sliderThumb(b));
    // Font and colour are what the last graph left selected.
    fit_.draw(dc, tr("BRAKE FORCE=%1", b), layout::kSliderCaption, kAlignCenter | kOneLine);
}

void CalibrationView::drawHintIfShown(Canvas& dc) {
    const Hint& hint = editor_.hint();
    // A start time of 0 means no hint is pending, so it has to be tested before the elapsed time
    // is worked out. The hint appears once kHintDelayMs have passed.
    if (hint.startTime == 0 || clock_.now() - hint.startTime < kHintDelayMs) return;
    if (const char* text = hintText(hint.kind)) drawHint(dc, text, hint.x, hint.y);
}

void CalibrationView::drawHint(Canvas& dc, const char* text, int x, int y) {
    dc.selectBrush({rgb(216, 216, 88)});
    dc.selectPen({1, rgb(96, 96, 96)});
    dc.rectangle(x, y, x + layout::kHintWidth, y + layout::kHintHeight);
    dc.selectFont(hintFont.get());
    dc.setTextColor(rgb(0, 0, 0));
    // Without the one-line flag, each line is measured against the width and all of them together
    // against the height, so a long translation is rewrapped or made smaller to stay in the hint
    // box.
    fit_.draw(dc, text, layout::hintText(x, y), kAlignLeft);
}

}  // namespace zentrove

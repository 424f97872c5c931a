// The keyboard's way over the window: Tab and Shift+Tab move a focus over the handles, the
// slider, the buttons and the panel's controls, skipping what is disabled; the arrows and Page
// keys act on the focused handle or slider as on a selected one, Up and Down choose in the
// focused history or profiles; Enter and Space press the focused button (Enter in the name field
// saves); Esc cancels a drag, else closes the panel. A press of the mouse hides the focus until the
// next Tab, or moves it into the name field.
#include <algorithm>

#include "app/window/MainWindow.h"
#include "pedalset/DeadZones.h"
#include "view/Layout.h"

namespace zentrove {

namespace {

// The panel's page a focus stop is on; -1 for the stops outside the panel's pages.
std::int32_t pageOfStop(std::int32_t stop) {
    using namespace layout;
    switch (stop) {
        case kFocusHistory:
        case kFocusRestore:
        case kFocusUndo: return kHistoryPage;
        case kFocusProfiles:
        case kFocusName:
        case kFocusSave:
        case kFocusProfileApply:
        case kFocusRename:
        case kFocusDelete:
        case kFocusExport:
        case kFocusImport: return kProfilesPage;
        case kFocusMarginDown:
        case kFocusMarginUp:
        case kFocusGuideNext:
        case kFocusGuideCancel: return kCalibratePage;
        case kFocusGamesFix:
        case kFocusGamesCheck: return kGamesPage;
        default: return -1;
    }
}

}  // namespace

bool MainWindow::focusable(std::int32_t stop, const FrameInputs& in) const {
    using namespace layout;
    const bool editing = in.connected && in.applyTime == 0;
    if (stop >= kFocusHandle && stop <= kFocusSlider) return editing;
    const PanelInputs& p = in.panel;
    if (stop == kFocusTabs) return p.open;
    if (const std::int32_t page = pageOfStop(stop); page >= 0 && (!p.open || p.page != page)) return false;
    // The lists and the name field take keys of their own; a button, as its action is enabled.
    switch (stop) {
        case kFocusHistory:
            return p.history && std::any_of(p.history->begin(), p.history->end(), [](const HistoryRow& r) { return r.choosable; });
        case kFocusProfiles: return p.profiles && !p.profiles->empty();
        case kFocusName: return !p_.configHome.empty();
        default: break;
    }
    const auto action = actionForFocus(stop);
    return action && enabled(*action, in);
}

void MainWindow::moveFocus(int direction) {
    using namespace layout;
    std::int32_t from = focus_;
    if (from == kNoFocus) {
        // From the handle or slider the pointer selected, else from the ends.
        from = direction > 0 ? kNoFocus : kFocusStops;
        for (std::size_t i = 0; i < kDrawnHandles.size(); ++i)
            if (editor_.selected() == settingOf(kDrawnHandles[i])) from = kFocusHandle + static_cast<std::int32_t>(i);
        if (editor_.selected() == Setting::BrakeForce) from = kFocusSlider;
    }
    const FrameInputs in = frameInputs();
    for (int step = 1; step <= kFocusStops; ++step) {
        const std::int32_t stop = ((from + direction * step) % kFocusStops + kFocusStops) % kFocusStops;
        if (!focusable(stop, in)) continue;
        focus_ = stop;
        editor_.select(stop < kFocusSlider ? settingOf(kDrawnHandles[static_cast<std::size_t>(stop)])
                       : stop == kFocusSlider ? Setting::BrakeForce
                                              : Setting::None);
        return;
    }
}

void MainWindow::pressFocused() {
    using namespace layout;
    if (!focusable(focus_, frameInputs())) return;
    if (const auto action = actionForFocus(focus_)) perform(*action);
}

bool MainWindow::chooseInList(UserAction action) {
    const int direction = action == UserAction::StepDown ? 1 : action == UserAction::StepUp ? -1 : 0;
    if (direction == 0) return false;
    if (focus_ == layout::kFocusProfiles && panel_.profiles) {
        chooseProfile(std::clamp(panel_.profileSelected + direction, 0, static_cast<std::int32_t>(panel_.profiles->size()) - 1));
        return true;
    }
    if (focus_ != layout::kFocusHistory || !panel_.history) return false;
    const auto& rows = *panel_.history;
    const int count = std::min(static_cast<int>(rows.size()), layout::kHistoryRows);
    for (int i = panel_.selected + direction; i >= 0 && i < count; i += direction)
        if (rows[static_cast<std::size_t>(i)].choosable) {
            panel_.selected = i;
            break;
        }
    return true;
}

void MainWindow::cancel() {
    if (editor_.dragging()) {
        editor_.cancelDrag();
        updateHover((mouseFlags_ & kLeftButtonDown) != 0, pointerX_, pointerY_);
        return;
    }
    if (panel_.open) togglePanel();
}

}  // namespace zentrove

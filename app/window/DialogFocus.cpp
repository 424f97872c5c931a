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

bool MainWindow::focusable(std::int32_t stop, const FrameInputs& in) const {
    using namespace layout;
    const bool editing = in.connected && in.applyTime == 0;
    if (stop >= kFocusHandle && stop < kFocusSlider) return editing;
    const ButtonLooks looks = view_.buttonLooks(in);
    switch (stop) {
        case kFocusSlider: return editing;
        case kFocusFactory: return looks.factory >= kNormal;
        case kFocusToggle: return true;
        case kFocusApply: return looks.apply >= kNormal;
        case kFocusTabs: return in.panel.open;
        default: break;
    }
    const PanelInputs& p = in.panel;
    if (!p.open) return false;
    if (p.page == kCalibratePage)
        switch (stop) {
            case kFocusMarginDown: return p.guide.margin > 0;
            case kFocusMarginUp: return p.guide.margin < kMostMargin;
            case kFocusGuideNext: return p.guide.canNext;
            case kFocusGuideCancel: return p.guide.canCancel;
            default: return false;
        }
    if (p.page == kGamesPage)
        switch (stop) {
            case kFocusGamesFix: return p.games.canFix;
            case kFocusGamesCheck: return p.games.canCheck;
            default: return false;
        }
    if (p.page == kHistoryPage)
        switch (stop) {
            case kFocusHistory:
                return p.history && std::any_of(p.history->begin(), p.history->end(), [](const HistoryRow& r) { return r.choosable; });
            case kFocusRestore: return p.canRestore;
            case kFocusUndo: return p.canUndo;
            default: return false;
        }
    switch (stop) {
        case kFocusProfiles: return p.profiles && !p.profiles->empty();
        case kFocusName: return !p_.configHome.empty();
        case kFocusSave: return p.canSave;
        case kFocusProfileApply: return p.canApplyProfile;
        case kFocusRename: return p.canRename;
        case kFocusDelete: return p.canDelete;
        case kFocusExport: return p.canExport;
        case kFocusImport: return p.canImport;
        default: return false;
    }
}

void MainWindow::moveFocus(int direction) {
    using namespace layout;
    std::int32_t from = focus_;
    if (from == kNoFocus) {
        // From the handle or slider the pointer selected, else from the ends.
        from = direction > 0 ? kNoFocus : kFocusStops;
        for (std::size_t i = 0; i < kStoredSlots.size(); ++i)
            if (editor_.selected() == static_cast<SettingIndex>(kStoredSlots[i])) from = kFocusHandle + static_cast<std::int32_t>(i);
        if (editor_.selected() == kBrakeForceSetting) from = kFocusSlider;
    }
    const FrameInputs in = frameInputs();
    for (int step = 1; step <= kFocusStops; ++step) {
        const std::int32_t stop = ((from + direction * step) % kFocusStops + kFocusStops) % kFocusStops;
        if (!focusable(stop, in)) continue;
        focus_ = stop;
        editor_.select(stop < kFocusSlider ? static_cast<SettingIndex>(kStoredSlots[static_cast<std::size_t>(stop)])
                       : stop == kFocusSlider ? kBrakeForceSetting
                                              : kNoSetting);
        return;
    }
}

void MainWindow::pressFocused() {
    using namespace layout;
    if (!focusable(focus_, frameInputs())) return;
    switch (focus_) {
        case kFocusFactory: perform(UserAction::ResetToFactory); break;
        case kFocusToggle: perform(UserAction::TogglePanel); break;
        case kFocusApply: perform(UserAction::Apply); break;
        case kFocusTabs: showPage((panel_.page + 1) % kPanelPages); break;
        case kFocusRestore: restoreChosen(); break;
        case kFocusUndo: perform(UserAction::Undo); break;
        case kFocusName:  // Enter in the name saves under it
        case kFocusSave: saveProfile(); break;
        case kFocusProfileApply: applyProfile(); break;
        case kFocusRename: renameProfile(); break;
        case kFocusDelete: deleteProfile(); break;
        case kFocusExport: exportToFile(); break;
        case kFocusImport: importFromFile(); break;
        case kFocusMarginDown: guideMargin(-1); break;
        case kFocusMarginUp: guideMargin(1); break;
        case kFocusGuideNext: guideNext(); break;
        case kFocusGuideCancel: guideCancel(); break;
        case kFocusGamesFix: gamesFix(); break;
        case kFocusGamesCheck: gamesExamine(); break;
        default: break;
    }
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

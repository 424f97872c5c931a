// The keyboard's way over the window: Tab and Shift+Tab move a focus over the handles, the
// slider, the buttons and the panel's controls, skipping what is disabled; the arrows and Page
// keys act on the focused handle or slider as on a selected one, Up and Down choose in the
// focused history; Enter and Space press the focused button; Esc cancels a drag, else closes the
// panel. A press of the mouse hides the focus until the next Tab.
#include <algorithm>

#include "app/CalibrationDlg.h"
#include "pedalset/DeadZones.h"
#include "view/Layout.h"

namespace zentrove {

bool CVORN_EndUser_CalibrationDlg::focusable(std::int32_t stop, const FrameInputs& in) const {
    using namespace layout;
    const bool editing = in.connected && in.applyTime == 0;
    if (stop >= kFocusHandle && stop < kFocusSlider) return editing;
    const ButtonLooks looks = m_view.buttonLooks(in);
    switch (stop) {
        case kFocusSlider: return editing;
        case kFocusFactory: return looks.factory >= kNormal;
        case kFocusToggle: return true;
        case kFocusApply: return looks.apply >= kNormal;
        case kFocusHistory:
            return in.panel.open && in.panel.history &&
                   std::any_of(in.panel.history->begin(), in.panel.history->end(),
                               [](const HistoryRow& r) { return r.choosable; });
        case kFocusRestore: return in.panel.open && in.panel.canRestore;
        case kFocusUndo: return in.panel.open && in.panel.canUndo;
        default: return false;
    }
}

void CVORN_EndUser_CalibrationDlg::moveFocus(int direction) {
    using namespace layout;
    std::int32_t from = focus_;
    if (from == kNoFocus) {
        // From the handle or slider the pointer selected, else from the ends.
        from = direction > 0 ? kNoFocus : kFocusStops;
        for (std::size_t i = 0; i < kStoredSlots.size(); ++i)
            if (m_view.selectedDZIndex == static_cast<SettingIndex>(kStoredSlots[i])) from = kFocusHandle + static_cast<std::int32_t>(i);
        if (m_view.selectedDZIndex == kBrakeForceSetting) from = kFocusSlider;
    }
    const FrameInputs in = frameInputs();
    for (int step = 1; step <= kFocusStops; ++step) {
        const std::int32_t stop = ((from + direction * step) % kFocusStops + kFocusStops) % kFocusStops;
        if (!focusable(stop, in)) continue;
        focus_ = stop;
        if (stop < kFocusSlider) m_view.selectedDZIndex = static_cast<SettingIndex>(kStoredSlots[static_cast<std::size_t>(stop)]);
        else m_view.selectedDZIndex = stop == kFocusSlider ? kBrakeForceSetting : kNoSetting;
        return;
    }
}

void CVORN_EndUser_CalibrationDlg::pressFocused() {
    using namespace layout;
    if (!focusable(focus_, frameInputs())) return;
    switch (focus_) {
        case kFocusFactory: perform(UserAction::ResetToFactory); break;
        case kFocusToggle: perform(UserAction::TogglePanel); break;
        case kFocusApply: perform(UserAction::Apply); break;
        case kFocusRestore: restoreChosen(); break;
        case kFocusUndo: perform(UserAction::Undo); break;
        default: break;
    }
}

bool CVORN_EndUser_CalibrationDlg::chooseInHistory(UserAction action) {
    if (focus_ != layout::kFocusHistory || !panel_.history) return false;
    const int direction = action == UserAction::StepDown ? 1 : action == UserAction::StepUp ? -1 : 0;
    if (direction == 0) return false;
    const auto& rows = *panel_.history;
    const int count = std::min(static_cast<int>(rows.size()), layout::kHistoryRows);
    for (int i = panel_.selected + direction; i >= 0 && i < count; i += direction)
        if (rows[static_cast<std::size_t>(i)].choosable) {
            panel_.selected = i;
            break;
        }
    return true;
}

void CVORN_EndUser_CalibrationDlg::cancel() {
    if (m_view.movingDZIndex != kNoSetting) {
        m_view.movingDZIndex = kNoSetting;
        m_view.settings.restore();
        updateHover((m_mouseFlags & MK_LBUTTON) != 0, m_pointerX, m_pointerY);
        return;
    }
    if (panel_.open) togglePanel();
}

}  // namespace zentrove

/*
 * Decides which focus stops may hold the keyboard focus under one frame's inputs, and walks the
 * focus round them. Both move and pressed judge a stop through focusable, so a stop that was
 * disabled after it got the focus presses nothing, though stop_ still names it. Moving the focus
 * also sets the editor's selection.
 */
#include "app/window/KeyboardFocus.h"

#include <algorithm>

#include "pedalset/DeadZones.h"

namespace zentrove {

bool KeyboardFocus::focusable(std::int32_t stop, const FrameInputs& in) const {
    using namespace layout;
    const bool editing = in.connected && in.applyTime == 0;
    if (stop >= kFocusHandle && stop <= kFocusSlider) return editing;
    const PanelInputs& p = in.panel;
    if (stop == kFocusTabs) return p.open;
    const auto onPage = [&p](std::int32_t page) { return p.open && p.page == page; };
    // The lists and the name field take keys of their own; a button, as its action is enabled.
    switch (stop) {
        case kFocusHistory:
            return onPage(kHistoryPage) && p.history &&
                   std::any_of(p.history->begin(), p.history->end(), [](const HistoryRow& r) { return r.choosable; });
        case kFocusProfiles: return onPage(kProfilesPage) && p.profiles && !p.profiles->empty();
        case kFocusSets:
            return onPage(kSetsPage) && p.sets.rows &&
                   std::any_of(p.sets.rows->begin(), p.sets.rows->end(), [](const SetRow& r) { return r.choosable; });
        default: break;
    }
    const auto action = actions_.forFocus(stop);
    if (!action) return false;
    // A negative page skips the page test; otherwise the stop counts only while its page is open.
    if (const std::int32_t page = actions_.pageOf(*action); page >= 0 && !onPage(page)) return false;
    // The name field ignores whether its action is enabled, so a name can still be typed while it
    // does not fit.
    if (stop == kFocusName) return nameTakesText_;
    return actions_.enabled(*action, in);
}

void KeyboardFocus::move(int direction, const FrameInputs& in) {
    using namespace layout;
    std::int32_t from = stop_;
    if (from == kNoFocus) {
        // From the handle or slider the pointer selected, else from the ends.
        from = direction > 0 ? kNoFocus : kFocusStops;
        for (std::size_t i = 0; i < kDrawnHandles.size(); ++i)
            if (editor_.selected() == settingOf(kDrawnHandles[i])) from = kFocusHandle + static_cast<std::int32_t>(i);
        if (editor_.selected() == Setting::BrakeForce) from = kFocusSlider;
    }
    for (int step = 1; step <= kFocusStops; ++step) {
        // C++ remainders keep the sign, hence the second one: from stop 0 going back, step 1 gives
        // -1, which becomes kFocusStops - 1. When no stop is focusable, the loop ends with focus
        // and selection unchanged.
        const std::int32_t stop = ((from + direction * step) % kFocusStops + kFocusStops) % kFocusStops;
        if (!focusable(stop, in)) continue;
        stop_ = stop;
        // A handle's stop is used directly as its index, so handles must be numbered from 0.
        editor_.select(stop < kFocusSlider ? settingOf(kDrawnHandles[static_cast<std::size_t>(stop)])
                       : stop == kFocusSlider ? Setting::BrakeForce
                                              : Setting::None);
        return;
    }
}

std::optional<UserAction> KeyboardFocus::pressed(const FrameInputs& in) const {
    if (!focusable(stop_, in)) return std::nullopt;
    return actions_.forFocus(stop_);
}

}  // namespace zentrove

#include "app/window/UserActions.h"

namespace zentrove {

std::optional<UserAction> actionForKey(int key) {
    if (key == 0) return std::nullopt;
    for (const ActionBinding& b : kActions)
        if (b.key == key) return b.action;
    if ((key & (kWithCtrl | kWithShift)) != 0) return actionForKey(key & ~(kWithCtrl | kWithShift));
    return std::nullopt;
}

std::optional<UserAction> actionForControl(std::int32_t control) {
    if (control == layout::kNoControl) return std::nullopt;
    for (const ActionBinding& b : kActions)
        if (b.control == control) return b.action;
    return std::nullopt;
}

std::optional<UserAction> actionForFocus(std::int32_t focus) {
    if (focus == layout::kNoFocus) return std::nullopt;
    for (const ActionBinding& b : kActions)
        if (b.focus == focus) return b.action;
    return std::nullopt;
}

std::optional<Step> stepOf(UserAction action) {
    switch (action) {
        case UserAction::PageUp: return Step{10.0, true};
        case UserAction::PageDown: return Step{-10.0, true};
        case UserAction::StepLeft: return Step{-1.0, false};
        case UserAction::StepUp: return Step{1.0, true};
        case UserAction::StepRight: return Step{1.0, false};
        case UserAction::StepDown: return Step{-1.0, true};
        default: return std::nullopt;
    }
}

}  // namespace zentrove

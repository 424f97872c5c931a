#include "app/window/UserActions.h"

namespace zentrove {

std::optional<UserAction> actionForKey(int key) {
    for (const KeyBinding& b : kKeyBindings)
        if (b.key == key) return b.action;
    if ((key & (kWithCtrl | kWithShift)) != 0) return actionForKey(key & ~(kWithCtrl | kWithShift));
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

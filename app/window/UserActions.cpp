/*
 * Turns a key, panel control or focus stop into an action by scanning the rows in order, so the
 * first row that matches wins. The same rows then decide whether the action is enabled and supply
 * the handler to run. An input that matches no row gives an empty result.
 */
#include "app/window/UserActions.h"

#include <algorithm>

namespace zentrove {
namespace {

bool holds(const std::vector<int>& values, int value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

std::optional<UserAction> ActionTable::forKey(int key) const {
    if (key == 0) return std::nullopt;
    for (const ActionRow& r : rows_)
        if (holds(r.keys, key)) return r.action;
    // The exact binding was tried above, so Shift+Tab finds FocusPrevious, while Ctrl+Tab falls
    // back to Tab and finds FocusNext. Both modifiers go at once, so this recurses one time at
    // most.
    if ((key & (kWithCtrl | kWithShift)) != 0) return forKey(key & ~(kWithCtrl | kWithShift));
    return std::nullopt;
}

std::optional<UserAction> ActionTable::forControl(std::int32_t control) const {
    // Rows without a control hold kNoControl too: without this test, no control would match the
    // first of them, Apply.
    if (control == layout::kNoControl) return std::nullopt;
    for (const ActionRow& r : rows_)
        if (r.control == control) return r.action;
    return std::nullopt;
}

std::optional<UserAction> ActionTable::forFocus(std::int32_t stop) const {
    if (stop == layout::kNoFocus) return std::nullopt;
    for (const ActionRow& r : rows_)
        if (holds(r.stops, stop)) return r.action;
    return std::nullopt;
}

std::int32_t ActionTable::pageOf(UserAction action) const {
    const ActionRow* r = row(action);
    return r != nullptr ? r->page : -1;
}

const ActionRow* ActionTable::row(UserAction action) const {
    for (const ActionRow& r : rows_)
        if (r.action == action) return &r;
    return nullptr;
}

bool ActionTable::enabled(UserAction action, const FrameInputs& in) const {
    const ActionRow* r = row(action);
    if (r == nullptr) return false;
    // A row's own test replaces the panel's; the two are not combined.
    if (r->enabled) return r->enabled(in);
    return r->control == layout::kNoControl || CalibrationView::panelControlEnabled(in.panel, r->control);
}

void ActionTable::perform(UserAction action, const FrameInputs& in) const {
    if (!enabled(action, in)) return;
    // enabled() is false for an action without a row, so r is not null here.
    if (const ActionRow* r = row(action); r->run) r->run();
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

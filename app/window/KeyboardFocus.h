#pragma once
// The keyboard's way over the window: Tab and Shift+Tab move a focus (a layout::FocusStop) over
// the handles, the slider, the buttons and the panel's controls, skipping what is disabled; the
// arrows and Page keys act on the focused handle or slider as on a selected one, Up and Down
// choose in the focused history or profiles; Enter and Space press the focused button (Enter in
// the name field saves); Esc cancels a drag, else closes the panel. A press of the mouse hides
// the focus until the next Tab, or moves it into the name field.
#include <cstdint>
#include <optional>

#include "app/window/UserActions.h"
#include "editor/Editor.h"
#include "view/CalibrationView.h"
#include "view/Layout.h"

namespace zentrove {

class KeyboardFocus {
public:
    // `nameTakesText`: whether the profiles' name field can take the focus at all.
    KeyboardFocus(Editor& editor, const ActionTable& actions, bool nameTakesText)
        : editor_(editor), actions_(actions), nameTakesText_(nameTakesText) {}

    std::int32_t stop() const { return stop_; }
    void set(std::int32_t stop) { stop_ = stop; }
    void clear() { stop_ = layout::kNoFocus; }
    // Whether `stop` can have the focus with these inputs: a button as its action is enabled.
    bool focusable(std::int32_t stop, const FrameInputs& in) const;
    // Whether `stop` has the focus, and may.
    bool on(std::int32_t stop, const FrameInputs& in) const { return stop_ == stop && focusable(stop, in); }
    // To the next focusable stop in `direction` (1 or -1); the editor selects a focused handle
    // or the slider.
    void move(int direction, const FrameInputs& in);
    // What Enter and Space press: the focused stop's action, where it may have the focus.
    std::optional<UserAction> pressed(const FrameInputs& in) const;

private:
    Editor& editor_;
    const ActionTable& actions_;
    bool nameTakesText_;
    std::int32_t stop_ = layout::kNoFocus;
};

}  // namespace zentrove

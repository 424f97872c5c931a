#pragma once
// What the user can ask of the window, whoever asks: a key (through kKeyBindings), the pointer
// (a release over the button it was pressed on), or the demo. The dialog performs each in one
// place (MainWindow::perform), with the checks that go with it. Dragging a
// handle or the slider is direct manipulation and stays with the pointer (view/Pointer.cpp).
#include <optional>

#include "platform/Window.h"

namespace zentrove {

enum class UserAction {
    Apply,           // write the screen's settings to the set
    ResetToFactory,  // return the set to its factory calibration
    StepUp,          // move the selected dead zone's handle one step
    StepDown,
    StepLeft,        // move the brake force one step
    StepRight,
    PageUp,          // ten steps, for either
    PageDown,
    TogglePlug,      // unplug the demo set, or plug it in again
    TogglePanel,     // open or close the panel beside the screen
    Undo,            // put back what the set ran on before this window's last write
    FocusNext,       // the keyboard's focus to the next control, or the one before
    FocusPrevious,
    Press,           // the focused button
    Cancel,          // a drag, else the open panel
};

struct KeyBinding {
    int key;  // a Key
    UserAction action;
};
// The window's keys; any other key does nothing. A key with Ctrl or Shift that has no binding of
// its own acts as the key alone.
inline constexpr KeyBinding kKeyBindings[] = {
    {kKeyPageUp, UserAction::PageUp},    {kKeyPageDown, UserAction::PageDown}, {kKeyLeft, UserAction::StepLeft},
    {kKeyUp, UserAction::StepUp},       {kKeyRight, UserAction::StepRight}, {kKeyDown, UserAction::StepDown},
    {kKeyF5, UserAction::TogglePlug},   {kKeyF9, UserAction::TogglePanel}, {kKeyZ | kWithCtrl, UserAction::Undo},
    {kKeyTab, UserAction::FocusNext},   {kKeyTab | kWithShift, UserAction::FocusPrevious},
    {kKeyReturn, UserAction::Press},    {kKeySpace, UserAction::Press},   {kKeyEscape, UserAction::Cancel},
};
std::optional<UserAction> actionForKey(int key);

// A step action's size in key steps and its direction: vertical ones move dead zones,
// horizontal ones the brake force, page steps either.
struct Step {
    double size;
    bool vertical;
};
std::optional<Step> stepOf(UserAction action);

}  // namespace zentrove

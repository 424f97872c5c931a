#pragma once
// What the user can ask of the window, whoever asks: a key, a button or a panel control (a
// release over the control it was pressed on), Enter or Space on the focused control, or the
// demo. Every one goes through one table of rows (ActionTable), each row the action's bindings,
// when it is enabled and what it does; the window builds it from its parts (MainWindow's
// actionRows), and an action is done only where it is enabled, as the frame draws it. Dragging a
// handle or the slider is direct manipulation and stays with the pointer; choosing a row of a
// list, with the list.
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Window.h"
#include "view/CalibrationView.h"
#include "view/Layout.h"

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
    Press,           // the focused control
    Cancel,          // a drag, else the open panel
    // The panel's pages: one by its tab, or the next one (Enter on the tabs). Without a set the
    // Games page's tab shows the Sets page.
    ShowHistory,
    ShowProfiles,
    ShowCalibrate,
    ShowGames,
    NextPage,
    Restore,         // the chosen backup, after a question
    EditName,        // the profile's name field takes the keys
    SaveProfile,     // the screen's settings under the typed name
    ApplyProfile,    // the chosen profile onto the screen
    RenameProfile,
    DeleteProfile,
    ExportFile,      // the screen's settings to a file of the system's file dialog
    ImportFile,      // a settings file onto the screen
    GuideNext,       // the guided calibration: start, next, done
    GuideCancel,
    MarginDown,      // its margin, a percent less or more
    MarginUp,
    GamesFix,        // what games read: the fix for this plug, examine again
    GamesCheck,
    UseSet,          // the chosen game controller as the set, after a question
};

// One action: its keys (a Key, with kWithCtrl or kWithShift), the panel control that does it,
// the focus stops that Enter and Space press and the panel's page they are on (-1: outside the
// pages); whether it is enabled, and what it does.
struct ActionRow {
    UserAction action;
    std::vector<int> keys = {};
    std::int32_t control = layout::kNoControl;
    std::vector<std::int32_t> stops = {};
    std::int32_t page = -1;
    // None: as its panel control is drawn (CalibrationView::panelControlEnabled), or always where
    // it has none.
    std::function<bool(const FrameInputs&)> enabled = {};
    std::function<void()> run = {};
};

class ActionTable {
public:
    explicit ActionTable(std::vector<ActionRow> rows) : rows_(std::move(rows)) {}

    // The action of a key, a panel control, a focus stop; none where there is none. A key with
    // Ctrl or Shift that has no binding of its own acts as the key alone.
    std::optional<UserAction> forKey(int key) const;
    std::optional<UserAction> forControl(std::int32_t control) const;
    std::optional<UserAction> forFocus(std::int32_t stop) const;
    // The panel's page an action's focus stops are on; -1 outside the pages.
    std::int32_t pageOf(UserAction action) const;

    bool enabled(UserAction action, const FrameInputs& in) const;
    // Does `action` where it is enabled with `in` (a disabled button does nothing).
    void perform(UserAction action, const FrameInputs& in) const;

private:
    const ActionRow* row(UserAction action) const;
    std::vector<ActionRow> rows_;
};

// A step action's size in key steps and its direction: vertical ones move dead zones,
// horizontal ones the brake force, page steps either.
struct Step {
    double size;
    bool vertical;
};
std::optional<Step> stepOf(UserAction action);

}  // namespace zentrove

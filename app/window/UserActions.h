#pragma once
// What the user can ask of the window, whoever asks: a key, a button or a panel control (a
// release over the control it was pressed on), Enter or Space on the focused control, or the
// demo. Every one goes through kActions and the window's one perform (MainWindow::perform), which
// does it only where it is enabled, as the frame draws it. Dragging a handle or the slider is
// direct manipulation and stays with the pointer; choosing a row of a list, with the list.
#include <cstdint>
#include <optional>

#include "platform/Window.h"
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
    // The panel's pages: one by its tab, or the next one (Enter on the tabs).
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
};

// One way to ask for an action: its key (a Key, with kWithCtrl or kWithShift), the panel control
// that does it, the focus stop that Enter and Space press. An action may have several rows.
struct ActionBinding {
    UserAction action;
    int key = 0;
    std::int32_t control = layout::kNoControl;
    std::int32_t focus = layout::kNoFocus;
};
inline constexpr ActionBinding kActions[] = {
    {UserAction::Apply, 0, layout::kNoControl, layout::kFocusApply},
    {UserAction::ResetToFactory, 0, layout::kNoControl, layout::kFocusFactory},
    {UserAction::PageUp, kKeyPageUp},
    {UserAction::PageDown, kKeyPageDown},
    {UserAction::StepLeft, kKeyLeft},
    {UserAction::StepUp, kKeyUp},
    {UserAction::StepRight, kKeyRight},
    {UserAction::StepDown, kKeyDown},
    {UserAction::TogglePlug, kKeyF5},
    {UserAction::TogglePanel, kKeyF9, layout::kToggleControl, layout::kFocusToggle},
    {UserAction::Undo, kKeyZ | kWithCtrl, layout::kUndoControl, layout::kFocusUndo},
    {UserAction::FocusNext, kKeyTab},
    {UserAction::FocusPrevious, kKeyTab | kWithShift},
    {UserAction::Press, kKeyReturn},
    {UserAction::Press, kKeySpace},
    {UserAction::Cancel, kKeyEscape},
    {UserAction::ShowHistory, 0, layout::kHistoryTabControl},
    {UserAction::ShowProfiles, 0, layout::kProfilesTabControl},
    {UserAction::ShowCalibrate, 0, layout::kCalibrateTabControl},
    {UserAction::ShowGames, 0, layout::kGamesTabControl},
    {UserAction::NextPage, 0, layout::kNoControl, layout::kFocusTabs},
    {UserAction::Restore, 0, layout::kRestoreControl, layout::kFocusRestore},
    {UserAction::EditName, 0, layout::kNameControl},
    {UserAction::SaveProfile, 0, layout::kSaveControl, layout::kFocusSave},
    {UserAction::SaveProfile, 0, layout::kNoControl, layout::kFocusName},  // Enter in the name saves under it
    {UserAction::ApplyProfile, 0, layout::kProfileApplyControl, layout::kFocusProfileApply},
    {UserAction::RenameProfile, 0, layout::kRenameControl, layout::kFocusRename},
    {UserAction::DeleteProfile, 0, layout::kDeleteControl, layout::kFocusDelete},
    {UserAction::ExportFile, 0, layout::kExportControl, layout::kFocusExport},
    {UserAction::ImportFile, 0, layout::kImportControl, layout::kFocusImport},
    {UserAction::GuideNext, 0, layout::kGuideNextControl, layout::kFocusGuideNext},
    {UserAction::GuideCancel, 0, layout::kGuideCancelControl, layout::kFocusGuideCancel},
    {UserAction::MarginDown, 0, layout::kMarginDownControl, layout::kFocusMarginDown},
    {UserAction::MarginUp, 0, layout::kMarginUpControl, layout::kFocusMarginUp},
    {UserAction::GamesFix, 0, layout::kGamesFixControl, layout::kFocusGamesFix},
    {UserAction::GamesCheck, 0, layout::kGamesCheckControl, layout::kFocusGamesCheck},
};

// The action of a key, a panel control, a focus stop; none where there is none. A key with Ctrl
// or Shift that has no binding of its own acts as the key alone.
std::optional<UserAction> actionForKey(int key);
std::optional<UserAction> actionForControl(std::int32_t control);
std::optional<UserAction> actionForFocus(std::int32_t focus);

// A step action's size in key steps and its direction: vertical ones move dead zones,
// horizontal ones the brake force, page steps either.
struct Step {
    double size;
    bool vertical;
};
std::optional<Step> stepOf(UserAction action);

}  // namespace zentrove

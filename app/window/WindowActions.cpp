// The window's table of actions: what each key, button, panel control and focus stop does and
// when it is enabled, one row an action. A new control is a row here and its handler in the
// part it belongs to (beside its geometry in view/Layout.h and its drawing).
#include "app/window/MainWindow.h"

namespace zentrove {

// Builds the rows that ActionTable searches from the top, so a key, control or focus stop belongs
// in one row only: in a second row it would never be reached. The handlers capture this and reach
// the window's parts through it when they run, so the table must not outlive the window or be used
// after it moves. The designated initializers have to follow the order of ActionRow's fields
// (action, keys, control, stops, page, enabled, run), and a field left out keeps its default
// there.
std::vector<ActionRow> MainWindow::actionRows() {
    using namespace layout;
    using A = UserAction;
    // For a row that has a panel control but must not depend on how the panel draws it: EditName
    // would otherwise be asked of CalibrationView::panelControlEnabled. A row with neither a
    // control nor a test of its own, such as the step keys, is enabled anyway and does not need
    // this.
    const auto always = [](const FrameInputs&) { return true; };
    // The two buttons act as the frame draws them.
    const auto looks = [this](const FrameInputs& in) { return view_.buttonLooks(in); };
    // Apply and ResetToFactory have no panel control, so without a test here they would count as
    // enabled at all times; a look below kNormal disables them. Their tests copy looks, because
    // the local one is gone once this returns. TogglePlug is enabled only while p_.togglePlug is
    // set, which keeps its handler from calling an empty one. The step rows pass their own action
    // on, from which stepOf gives size and direction. NextPage wraps around: from page kPanelPages
    // - 1 it goes to page 0.
    return {
        {.action = A::Apply, .stops = {kFocusApply},
         .enabled = [looks](const FrameInputs& in) { return looks(in).apply >= kNormal; },
         .run = [this] { writer_.apply(); }},
        {.action = A::ResetToFactory, .stops = {kFocusFactory},
         .enabled = [looks](const FrameInputs& in) { return looks(in).factory >= kNormal; },
         .run = [this] { writer_.resetToFactory(); }},
        {.action = A::PageUp, .keys = {kKeyPageUp}, .run = [this] { step(A::PageUp); }},
        {.action = A::PageDown, .keys = {kKeyPageDown}, .run = [this] { step(A::PageDown); }},
        {.action = A::StepLeft, .keys = {kKeyLeft}, .run = [this] { step(A::StepLeft); }},
        {.action = A::StepUp, .keys = {kKeyUp}, .run = [this] { step(A::StepUp); }},
        {.action = A::StepRight, .keys = {kKeyRight}, .run = [this] { step(A::StepRight); }},
        {.action = A::StepDown, .keys = {kKeyDown}, .run = [this] { step(A::StepDown); }},
        {.action = A::TogglePlug, .keys = {kKeyF5},
         .enabled = [this](const FrameInputs&) { return static_cast<bool>(p_.togglePlug); },
         .run = [this] { p_.togglePlug(); }},
        {.action = A::TogglePanel, .keys = {kKeyF9}, .control = kToggleControl, .stops = {kFocusToggle},
         .run = [this] { togglePanel(); }},
        {.action = A::FocusNext, .keys = {kKeyTab}, .run = [this] { focus_.move(1, frameInputs()); }},
        {.action = A::FocusPrevious, .keys = {kKeyTab | kWithShift}, .run = [this] { focus_.move(-1, frameInputs()); }},
        {.action = A::Press, .keys = {kKeyReturn, kKeySpace},
         .run = [this] {
             // Press does no work of its own: it asks which action the focused stop stands for and
             // performs that one, or does nothing when there is none. With the focus in the name
             // field this is SaveProfile, whose stops include kFocusName. Press lists no stops
             // itself, so no stop's row leads back to it.
             if (const auto action = focus_.pressed(frameInputs())) perform(*action);
         }},
        {.action = A::Cancel, .keys = {kKeyEscape}, .run = [this] { cancel(); }},
        // The panel's tabs, and Enter on them.
        {.action = A::ShowHistory, .control = kHistoryTabControl, .run = [this] { showPage(kHistoryPage); }},
        {.action = A::ShowProfiles, .control = kProfilesTabControl, .run = [this] { showPage(kProfilesPage); }},
        {.action = A::ShowCalibrate, .control = kCalibrateTabControl, .run = [this] { showPage(kCalibratePage); }},
        {.action = A::ShowGames, .control = kGamesTabControl, .run = [this] { showPage(kGamesPage); }},
        {.action = A::NextPage, .stops = {kFocusTabs}, .run = [this] { showPage((panel_.page + 1) % kPanelPages); }},
        // History.
        {.action = A::Restore, .control = kRestoreControl, .stops = {kFocusRestore}, .page = kHistoryPage,
         .run = [this] { history_.restoreChosen(); }},
        {.action = A::Undo, .keys = {kKeyZ | kWithCtrl}, .control = kUndoControl, .stops = {kFocusUndo}, .page = kHistoryPage,
         .run = [this] { history_.undo(); }},
        // Profiles; Enter in the name saves under it.
        {.action = A::EditName, .control = kNameControl, .enabled = always, .run = [this] { focus_.set(kFocusName); }},
        {.action = A::SaveProfile, .control = kSaveControl, .stops = {kFocusSave, kFocusName}, .page = kProfilesPage,
         .run = [this] { profiles_.save(); }},
        {.action = A::ApplyProfile, .control = kProfileApplyControl, .stops = {kFocusProfileApply}, .page = kProfilesPage,
         .run = [this] { profiles_.apply(); }},
        {.action = A::RenameProfile, .control = kRenameControl, .stops = {kFocusRename}, .page = kProfilesPage,
         .run = [this] { profiles_.rename(); }},
        {.action = A::DeleteProfile, .control = kDeleteControl, .stops = {kFocusDelete}, .page = kProfilesPage,
         .run = [this] { profiles_.remove(); }},
        {.action = A::ExportFile, .control = kExportControl, .stops = {kFocusExport}, .page = kProfilesPage,
         .run = [this] { profiles_.exportFile(); }},
        {.action = A::ImportFile, .control = kImportControl, .stops = {kFocusImport}, .page = kProfilesPage,
         .run = [this] { profiles_.importFile(); }},
        // Calibrate.
        {.action = A::GuideNext, .control = kGuideNextControl, .stops = {kFocusGuideNext}, .page = kCalibratePage,
         .run = [this] { calibrate_.next(); }},
        {.action = A::GuideCancel, .control = kGuideCancelControl, .stops = {kFocusGuideCancel}, .page = kCalibratePage,
         .run = [this] { calibrate_.cancel(); }},
        {.action = A::MarginDown, .control = kMarginDownControl, .stops = {kFocusMarginDown}, .page = kCalibratePage,
         .run = [this] { calibrate_.margin(-1); }},
        {.action = A::MarginUp, .control = kMarginUpControl, .stops = {kFocusMarginUp}, .page = kCalibratePage,
         .run = [this] { calibrate_.margin(1); }},
        // Games.
        {.action = A::GamesFix, .control = kGamesFixControl, .stops = {kFocusGamesFix}, .page = kGamesPage,
         .run = [this] { games_.fix(); }},
        {.action = A::GamesCheck, .control = kGamesCheckControl, .stops = {kFocusGamesCheck}, .page = kGamesPage,
         .run = [this] { games_.examine(); }},
        // Sets, in the Games page's place without a set.
        {.action = A::UseSet, .control = kUseSetControl, .stops = {kFocusUseSet}, .page = kSetsPage,
         .run = [this] { sets_.useChosen(); }},
    };
}

}  // namespace zentrove

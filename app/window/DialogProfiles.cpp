// The panel's page of profiles: named settings in the user's configuration folder (app/Profiles).
// Save keeps the screen's values under the typed name; Apply puts a profile's values on the screen
// and writes them as the screen's Apply does; Rename and Delete change the files. Export and
// Import move settings files in and out through the system's file dialog: an import only puts
// the file's values on the screen, for the screen's Apply to write.
#include <algorithm>
#include <memory>
#include <utility>

#include "app/window/MainWindow.h"
#include "app/files/Profiles.h"
#include "platform/AtomicFile.h"
#include "platform/BoundedFile.h"
#include "platform/Printable.h"
#include "view/Layout.h"

namespace zentrove {
namespace {

constexpr const char* kNoConfigFolder = "There is no configuration folder to keep profiles in.";

}  // namespace

void MainWindow::showPage(std::int32_t page) {
    // The test looks at the page being opened, not the one being left, so guideLeave() also runs
    // when the calibrate page was not showing.
    if (page != layout::kCalibratePage) guideLeave();
    panel_.page = page;
    if (page == layout::kHistoryPage) {
        listHistory();
        return;
    }
    if (page == layout::kCalibratePage) {
        // The guide starts only while it has no text, so opening the page again keeps a guide that
        // already says something.
        if (panel_.guide.text.empty()) guideStep(kGuideOff);
        return;
    }
    if (page == layout::kGamesPage) {
        gamesExamined_ = false;  // examined again at the next frame
        return;
    }
    // The name is copied out because listProfiles() drops the list that `chosen` points into
    // before it looks for the name.
    const ProfileRow* chosen = chosenProfile();
    listProfiles(chosen != nullptr ? std::string(chosen->name) : std::string());
}

// Rebuilds the rows from the folder and chooses again the one named `choose`. When no row has that
// name, the selection stays at -1 and the typed name is left as it was.
void MainWindow::listProfiles(const std::string& choose) {
    panel_.profileSelected = -1;
    panel_.profileTop = 0;
    panel_.profiles = nullptr;
    if (p_.configHome.empty()) {
        panel_.note = kNoConfigFolder;
        return;
    }
    // Empty when no set is found; each readable profile that carries a serial then gets the "kept
    // of the set" line.
    const std::string serial = session_.found() ? session_.facts().serialNumber() : std::string();
    auto rows = std::make_shared<std::vector<ProfileRow>>();
    for (const Profile& p : scanProfiles(p_.configHome)) {
        ProfileRow r;
        r.name = p.name;
        if (const auto& f = p.settings) {
            r.readable = true;
            r.force = "force " + std::to_string(f->settings.brakeForce);
            // The gas on a line of its own: the line is as wide as the panel.
            const std::string values = describeDeadZones(f->settings.deadZones);
            // Splits the text before its last "  gas" and drops the two spaces. In "clutch 5  gas
            // 3" the match is at 8, so the lines are "clutch 5" and, from 10, "gas 3".
            const std::size_t gas = values.rfind("  gas");
            r.values = gas == std::string::npos ? values : values.substr(0, gas) + "\n" + values.substr(gas + 2);
            if (!f->serial.empty() && f->serial != serial) r.values += "\nkept of the set " + f->serial;
        } else {
            // An unreadable file still gets a row, so it can be renamed or deleted; Apply stays
            // off because it needs `readable`.
            r.force = "cannot be read";
            r.values = "Not a settings file: `zentrove profiles` says why.";
        }
        rows->push_back(std::move(r));
    }
    panel_.profiles = std::move(rows);
    for (std::size_t i = 0; i < panel_.profiles->size(); ++i)
        if ((*panel_.profiles)[i].name == choose) chooseProfile(static_cast<std::int32_t>(i));
}

// Choosing a row also replaces the typed name and the note, so a caller with a message of its own
// must set it afterwards. A row outside the list changes nothing.
void MainWindow::chooseProfile(std::int32_t row) {
    if (!panel_.profiles || row < 0 || row >= static_cast<std::int32_t>(panel_.profiles->size())) return;
    // The top row is then held between the chosen row and the one that puts it last in view. With
    // 5 rows in view and row 7 chosen, the range is 3 to 7: a top of 0 becomes 3 and a top of 5
    // stays.
    panel_.profileSelected = row;
    // The chosen row stays in view.
    panel_.profileTop = std::clamp(panel_.profileTop, row - layout::kProfileRows + 1, row);
    // A name kept from before the rules for new names shows '?' for what reads otherwise.
    panel_.name.set(printable((*panel_.profiles)[static_cast<std::size_t>(row)].name));
    panel_.note = (*panel_.profiles)[static_cast<std::size_t>(row)].values;
}

// The pointer leads into the current list and is good only until listProfiles() replaces it, so
// the actions below copy the name first. Null when nothing is chosen.
const ProfileRow* MainWindow::chosenProfile() const {
    if (!panel_.profiles || panel_.profileSelected < 0 ||
        panel_.profileSelected >= static_cast<std::int32_t>(panel_.profiles->size()))
        return nullptr;
    return &(*panel_.profiles)[static_cast<std::size_t>(panel_.profileSelected)];
}

// An empty result means the typed name can be used. The missing folder is told first, since no
// name helps then.
std::string MainWindow::nameProblem() const {
    return p_.configHome.empty() ? kNoConfigFolder : profileNameProblem(panel_.name.text);
}

// The action methods below test these same flags through frameInputs() before they do anything, so
// a condition changed here changes what the actions accept, not just how the buttons look.
void MainWindow::profileButtons(PanelInputs& in) const {
    const ProfileRow* chosen = chosenProfile();
    const std::string problem = nameProblem();
    const bool nameFits = problem.empty();
    in.canSave = connected_ && nameFits;
    // Apply and Import replace the values on the screen, so both wait until applyTime_ is 0 again.
    // Save and Export only read those values and need no such wait.
    in.canApplyProfile = connected_ && applyTime_ == 0 && chosen != nullptr && chosen->readable;
    // Choosing a row puts its name in the field, so Rename stays off until the text differs from
    // it.
    in.canRename = chosen != nullptr && nameFits && panel_.name.text != chosen->name;
    in.canDelete = chosen != nullptr;
    in.canExport = connected_;
    in.canImport = connected_ && applyTime_ == 0;
    // Why a typed name will not do, while it is typed.
    if (!panel_.name.text.empty() && !nameFits) in.note = problem;
}

void MainWindow::textTyped(std::string_view text) {
    wakeFrames();
    if (focus_ != layout::kFocusName || !focusable(focus_, frameInputs())) return;
    // The note goes only when insert() reports true; otherwise the message stays.
    if (panel_.name.insert(text, layout::kNameCharacters)) panel_.note.clear();
}

// Returns true when the key is used up by the name field, including keys that do nothing there.
bool MainWindow::editName(int pressed) {
    if (focus_ != layout::kFocusName || !focusable(focus_, frameInputs())) return false;
    // With Ctrl or Shift held, a key acts in the field as the bare key.
    const int key = pressed & ~(kWithCtrl | kWithShift);
    if (panel_.name.edit(key)) {
        panel_.note.clear();
        return true;
    }
    // Space is text; the steps have nothing to move here.
    return key == kKeySpace || key == kKeyUp || key == kKeyDown || key == kKeyPageUp || key == kKeyPageDown;
}

void MainWindow::saveProfile() {
    if (!frameInputs().panel.canSave) return;
    // One of the name in another case or composition is this profile, under its own name.
    const auto kept = keptProfileName(p_.configHome, panel_.name.text);
    // With "Rally" kept and "rally" typed, the question, the file and the list all use "Rally".
    const std::string name = kept.value_or(panel_.name.text);
    if (kept && p_.window.ask("There is a profile \"" + printable(name) + "\" already.\nReplace it with the settings on the screen?",
                              kTitle, {"Replace", "Cancel"}) != 0)
        return;
    std::string error;
    if (!zentrove::saveProfile(p_.configHome, name, screenSettings(), error)) {
        p_.window.messageBox("ERROR: The profile could not be saved: " + error, kTitle, MessageIcon::Error);
        return;
    }
    // Must come before the note is set: choosing the saved row writes that row's values into the
    // note.
    listProfiles(name);
    panel_.note = "The settings on the screen are kept as \"" + printable(name) + "\".";
}

void MainWindow::applyProfile() {
    const ProfileRow* chosen = chosenProfile();
    if (!frameInputs().panel.canApplyProfile || chosen == nullptr) return;
    // A copy, since listProfiles() on the failure path frees the row.
    const std::string name = chosen->name;
    std::string error;
    // The file is read anew instead of trusting the row, which may be older than the file. On
    // failure the list is built again to show the folder as it is now.
    const auto f = readProfile(p_.configHome, name, error);
    if (!f) {
        p_.window.messageBox("ERROR: " + error + ".\nNothing was written.", kTitle, MessageIcon::Error);
        listProfiles(name);
        return;
    }
    // A profile of another set applies only when the user says so, as `import --force`.
    const std::string shown = printable(name);
    if (!putOnScreen(*f, "The profile \"" + shown + "\" was kept of", "Write it to this set anyway?", "Write")) return;
    // Runs only after putOnScreen() has put the profile in the editor. applyTime_ was 0 on entry,
    // so a nonzero value afterwards tells that the write went through; otherwise the values just
    // stay on the screen.
    writeCalibration();
    panel_.note = applyTime_ != 0 ? "The profile \"" + shown + "\" is written to the set."
                                   : "The profile \"" + shown + "\" is on the screen, not written to the set.";
}

// Joins the connected set's serial to the edited values, so that putOnScreen() can later tell
// whose they are. Both callers first check a flag that needs a connection.
SettingsFile MainWindow::screenSettings() const {
    return {session_.facts().serialNumber(), editor_.settings().values};
}

bool MainWindow::putOnScreen(const SettingsFile& f, const std::string& whose, const char* question,
                                               const char* yes) {
    // The question comes before the edit, so a refusal leaves the screen unchanged. A file without
    // a serial, or with this set's own, goes through without a question.
    const std::string serial = session_.facts().serialNumber();
    if (!f.serial.empty() && f.serial != serial &&
        p_.window.ask(whose + " the pedal set " + f.serial + ", not of this one (" + serial + ").\n" + question, kTitle,
                      {yes, "Cancel"}) != 0)
        return false;
    editor_.putEdit(f.settings);
    return true;
}

void MainWindow::renameProfile() {
    const ProfileRow* chosen = chosenProfile();
    if (!frameInputs().panel.canRename || chosen == nullptr) return;
    // Both names are copied because listProfiles() frees the row and rewrites the name field.
    const std::string from = chosen->name, to = panel_.name.text;
    std::string error;
    if (!zentrove::renameProfile(p_.configHome, from, to, error)) {
        p_.window.messageBox("ERROR: The profile could not be renamed: " + error, kTitle, MessageIcon::Error);
        return;
    }
    listProfiles(to);
    // The new name passed nameProblem() and is shown as typed; the old one may predate those rules
    // and goes through printable().
    panel_.note = "\"" + printable(from) + "\" is now \"" + to + "\".";
}

void MainWindow::deleteProfile() {
    const ProfileRow* chosen = chosenProfile();
    if (!frameInputs().panel.canDelete || chosen == nullptr) return;
    const std::string name = chosen->name;
    if (p_.window.ask("Delete the profile \"" + printable(name) + "\"?", kTitle, {"Delete", "Cancel"}) != 0) return;
    std::string error;
    if (!zentrove::deleteProfile(p_.configHome, name, error)) {
        p_.window.messageBox("ERROR: The profile could not be deleted: " + error, kTitle, MessageIcon::Error);
        return;
    }
    listProfiles();
    // listProfiles() with no name leaves the typed text alone, so the deleted name is cleared
    // here.
    panel_.name.set({});
    panel_.note = "The profile \"" + printable(name) + "\" is deleted.";
}

namespace {

// Each dialog starts from a copy and sets its own title; export also turns on `save` and suggests
// a name.
const FileQuestion kSettingsFiles{false, {}, {}, "Settings (*.json)", "*.json"};

}  // namespace

// True means only that a dialog could be shown. It is also true when the user cancelled, so
// callers still test for Chosen.
bool MainWindow::fileDialogShown(const FileChoice& choice) {
    if (choice.outcome != FileChoice::Outcome::Unavailable) return true;
    p_.window.messageBox("No file dialog could be shown: " + choice.problem +
                             ".\nFrom a terminal, `zentrove export FILE` writes the set's settings to a file and "
                             "`zentrove import FILE` writes a file's settings to the set.",
                         kTitle, MessageIcon::Error);
    return false;
}

void MainWindow::exportToFile() {
    if (!frameInputs().panel.canExport) return;
    FileQuestion q = kSettingsFiles;
    q.save = true;
    q.title = "Export the settings on the screen";
    q.suggestedName = "zentrove-" + serialName(session_.facts().serialNumber()) + ".json";
    const FileChoice choice = p_.window.chooseFile(q);
    if (!fileDialogShown(choice) || choice.outcome != FileChoice::Outcome::Chosen) return;
    std::string error;
    if (!writeFileAtomically(choice.path, formatSettingsFile(screenSettings()), error)) {
        p_.window.messageBox("ERROR: The settings could not be exported: " + error, kTitle, MessageIcon::Error);
        return;
    }
    panel_.note = "The settings on the screen are written to\n" + choice.path;
}

void MainWindow::importFromFile() {
    if (!frameInputs().panel.canImport) return;
    FileQuestion q = kSettingsFiles;
    q.title = "Import settings";
    const FileChoice choice = p_.window.chooseFile(q);
    if (!fileDialogShown(choice) || choice.outcome != FileChoice::Outcome::Chosen) return;
    std::string text, error;
    std::optional<SettingsFile> f;
    // Parsing runs only after a successful read, so `f` is empty if either step failed and `error`
    // comes from the step that did.
    if (readBoundedFile(choice.path, kMaxSettingsBytes, text, error)) f = parseSettingsFile(text, error);
    if (!f) {
        p_.window.messageBox("ERROR: " + choice.path + " cannot be imported: " + error + ".\nNothing changed.", kTitle,
                             MessageIcon::Error);
        return;
    }
    if (!putOnScreen(*f, "The file holds the settings of", "Put them on the screen anyway?", "Import")) return;
    panel_.note = "The file's settings are on the screen: Apply writes\nthem to the set.";
}

}  // namespace zentrove

/*
 * Holds the profile list, the chosen row, the name field and a note, and carries out the page's
 * actions on files, screen and set. list reads the folder into a new set of rows, and show hands
 * them to the frame. An action first asks enabledNow, which applies the same rules as the drawn
 * buttons, then does its work and leaves a note or an error box. Settings from a profile or a file
 * reach the set by way of the editor: putOnScreen makes them an edit, and the writer writes what
 * is on the screen.
 */
#include "app/window/ProfilesPage.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "app/files/Profiles.h"
#include "app/window/Title.h"
#include "platform/AtomicFile.h"
#include "platform/BoundedFile.h"
#include "platform/Printable.h"
#include "view/Layout.h"

namespace zentrove {
namespace {

constexpr const char* kNoConfigFolder = trNoop("There is no configuration folder to keep profiles in.");

FileQuestion settingsFiles() { return {false, {}, {}, tr("Settings (*.json)"), "*.json"}; }

}  // namespace

ProfilesPage::ProfilesPage(Window& window, const SetConnection& set, Editor& editor, SetWriter& writer,
                           std::string configHome)
    : window_(window), set_(set), editor_(editor), writer_(writer), configHome_(std::move(configHome)) {}

void ProfilesPage::showAgain() {
    const ProfileRow* row = chosen();
    // The name is copied out because list drops the rows that the pointer leads into. If that
    // profile is gone from the folder, nothing is chosen afterwards.
    list(row != nullptr ? std::string(row->name) : std::string());
}

void ProfilesPage::show(PanelInputs& in, bool shown) const {
    in.profiles = rows_;
    in.profileSelected = selected_;
    in.profileTop = top_;
    in.name = name_;
    in.note = note_;
    // On other pages the button flags keep their defaults, and no name problem replaces the note.
    if (shown) buttons(in);
}

void ProfilesPage::list(const std::string& choose) {
    selected_ = -1;
    top_ = 0;
    // Null rows mean there is no folder to list; a folder without profiles gives an empty list
    // instead.
    rows_ = nullptr;
    if (configHome_.empty()) {
        note_ = tr(kNoConfigFolder);
        return;
    }
    // Without a set the serial is empty, so each readable profile that names a set is marked with
    // it.
    const std::string serial = set_.session().found() ? set_.session().facts().serialNumber() : std::string();
    // A new vector rather than the old one refilled: a snapshot that still shares the old rows
    // keeps them unchanged.
    auto rows = std::make_shared<std::vector<ProfileRow>>();
    for (const Profile& p : scanProfiles(configHome_)) {
        ProfileRow r;
        r.name = p.name;
        if (const auto& f = p.settings) {
            r.readable = true;
            r.force = tr("force %1", f->settings.brakeForce);
            // The gas on a line of its own: the line is as wide as the panel.
            const std::string values = describeDeadZones(f->settings.deadZones);
            // The last double space marks where the gas begins: "a  b  c" becomes "a  b", a line
            // break and "c". Text without one stays whole.
            const std::size_t gas = values.rfind("  ");
            r.values = gas == std::string::npos ? values : values.substr(0, gas) + "\n" + values.substr(gas + 2);
            // Appended: GCC 12's -O3 warns falsely (-Wrestrict) on "..." + string&&.
            if (!f->serial.empty() && f->serial != serial) r.values.append("\n").append(tr("kept of the set %1", f->serial));
        } else {
            r.force = tr("cannot be read");
            r.values = tr("Not a settings file: `zentrove profiles` says why.");
        }
        rows->push_back(std::move(r));
    }
    rows_ = std::move(rows);
    // Goes through the choose method, so that scroll, name field and note follow the selection;
    // this-> is needed because the parameter hides the method's name. Without a match the
    // selection stays -1.
    for (std::size_t i = 0; i < rows_->size(); ++i)
        if ((*rows_)[i].name == choose) this->choose(static_cast<std::int32_t>(i));
}

// The row is counted from the top of the visible part: with top_ at 3, visible row 1 is row 4 of
// the list.
void ProfilesPage::chooseShown(std::int32_t row) { choose(top_ + row); }

bool ProfilesPage::chooseBy(int direction) {
    if (!rows_) return false;
    choose(std::clamp(selected_ + direction, 0, static_cast<std::int32_t>(rows_->size()) - 1));
    return true;
}

void ProfilesPage::choose(std::int32_t row) {
    if (!rows_ || row < 0 || row >= static_cast<std::int32_t>(rows_->size())) return;
    // The scroll below moves no further than needed. If 5 rows were visible, choosing row 7 from
    // top 0 would clamp top_ to 3..7 and give 3; row 2 after that would give 2.
    selected_ = row;
    // The chosen row stays in view.
    top_ = std::clamp(top_, row - layout::kProfileRows + 1, row);
    // A name kept from before the rules for new names shows '?' for what reads otherwise.
    name_.set(printable((*rows_)[static_cast<std::size_t>(row)].name));
    // Choosing overwrites the note, so an action that lists again must set its own message
    // afterwards.
    note_ = (*rows_)[static_cast<std::size_t>(row)].values;
}

const ProfileRow* ProfilesPage::chosen() const {
    // Null when nothing is chosen. The pointer holds only until the next list, which replaces the
    // rows.
    if (!rows_ || selected_ < 0 || selected_ >= static_cast<std::int32_t>(rows_->size())) return nullptr;
    return &(*rows_)[static_cast<std::size_t>(selected_)];
}

std::string ProfilesPage::nameProblem() const {
    // An empty string means the name will do.
    return configHome_.empty() ? std::string(tr(kNoConfigFolder)) : profileNameProblem(name_.text);
}

void ProfilesPage::buttons(PanelInputs& in) const {
    const ProfileRow* row = chosen();
    const std::string problem = nameProblem();
    const bool nameFits = problem.empty();
    // Applying and importing change the screen's settings, so they also wait until appliedAt is
    // back at 0; saving and exporting only read them and need just the connection.
    const bool connected = set_.connected(), unwritten = set_.appliedAt() == 0;
    in.canSave = connected && nameFits;
    in.canApplyProfile = connected && unwritten && row != nullptr && row->readable;
    // The field is compared with the name as stored, not as shown: a stored name displayed with
    // '?' differs from the field, so it can be renamed at once.
    in.canRename = row != nullptr && nameFits && name_.text != row->name;
    in.canDelete = row != nullptr;
    in.canExport = connected;
    in.canImport = connected && unwritten;
    // Why a typed name will not do, while it is typed.
    if (!name_.text.empty() && !nameFits) in.note = problem;
}

PanelInputs ProfilesPage::enabledNow() const {
    PanelInputs in;
    // Only what buttons sets is filled in here; lists and texts stay empty, so the result serves
    // for the can... flags alone.
    buttons(in);
    return in;
}

void ProfilesPage::type(std::string_view text) {
    // A note about an earlier action goes as soon as the name changes; text the field refuses
    // leaves it.
    if (name_.insert(text, layout::kNameCharacters)) note_.clear();
}

bool ProfilesPage::editKey(int pressed) {
    // Ctrl and Shift are taken off first, so Shift+Space counts as Space below. True keeps the key
    // from the window's actions.
    const int key = pressed & ~(kWithCtrl | kWithShift);
    if (name_.edit(key)) {
        note_.clear();
        return true;
    }
    // Space is text; the steps have nothing to move here.
    return key == kKeySpace || key == kKeyUp || key == kKeyDown || key == kKeyPageUp || key == kKeyPageDown;
}

void ProfilesPage::save() {
    if (!enabledNow().canSave) return;
    // One of the name in another case or composition is this profile, under its own name.
    const auto kept = keptProfileName(configHome_, name_.text);
    // Saving under the kept spelling replaces that profile instead of adding a second one beside
    // it.
    const std::string name = kept.value_or(name_.text);
    // 0 is the first button, Replace. Any other answer, a negative one included, leaves the kept
    // profile alone.
    if (kept && window_.ask(tr("There is a profile \"%1\" already.\nReplace it with the settings on the screen?", printable(name)),
                            tr(kTitle), {tr("Replace"), tr("Cancel")}) != 0)
        return;
    std::string error;
    if (!saveProfile(configHome_, name, screenSettings(), error)) {
        window_.messageBox(tr("ERROR: The profile could not be saved: %1", error), tr(kTitle), MessageIcon::Error);
        return;
    }
    // Reads the folder again and chooses the saved profile; that sets the note to its values, so
    // the message follows.
    list(name);
    note_ = tr("The settings on the screen are kept as \"%1\".", printable(name));
}

void ProfilesPage::apply() {
    const ProfileRow* row = chosen();
    if (!enabledNow().canApplyProfile || row == nullptr) return;
    // Copied because the failure path below lists again, after which row leads nowhere.
    const std::string name = row->name;
    std::string error;
    // The file is read anew, as the row holds only texts for display and the file may have changed
    // since it was listed.
    const auto f = readProfile(configHome_, name, error);
    if (!f) {
        window_.messageBox(tr("ERROR: %1.\nNothing was written.", error), tr(kTitle), MessageIcon::Error);
        list(name);
        return;
    }
    // A profile of another set applies only when the user says so, as `import --force`.
    const std::string shown = printable(name);
    if (!putOnScreen(*f, tr("The profile \"%1\" was kept of the pedal set %2, not of this one (%3).\nWrite it to this set anyway?",
                            shown, f->serial, set_.session().facts().serialNumber()),
                     tr("Write")))
        return;
    writer_.apply();
    // canApplyProfile required appliedAt to be 0, so a time other than 0 now belongs to a write
    // begun since. If it is still 0, the settings remain an edit on the screen.
    note_ = set_.appliedAt() != 0 ? tr("The profile \"%1\" is written to the set.", shown)
                                  : tr("The profile \"%1\" is on the screen, not written to the set.", shown);
}

SettingsFile ProfilesPage::screenSettings() const {
    // The values are the editor's, edits not yet applied included, under the serial of the
    // connected set.
    return {set_.session().facts().serialNumber(), editor_.settings().values};
}

bool ProfilesPage::putOnScreen(const SettingsFile& f, const std::string& question, const char* yes) {
    const std::string serial = set_.session().facts().serialNumber();
    // The question comes only when the settings name another set; an empty serial passes without
    // one. Answers other than the first button leave the screen as it was.
    if (!f.serial.empty() && f.serial != serial && window_.ask(question, tr(kTitle), {yes, tr("Cancel")}) != 0)
        return false;
    editor_.putEdit(f.settings);
    return true;
}

void ProfilesPage::rename() {
    const ProfileRow* row = chosen();
    if (!enabledNow().canRename || row == nullptr) return;
    // Both names are copied: list drops the row, and choosing the renamed profile sets the name
    // field again.
    const std::string from = row->name, to = name_.text;
    std::string error;
    if (!renameProfile(configHome_, from, to, error)) {
        window_.messageBox(tr("ERROR: The profile could not be renamed: %1", error), tr(kTitle), MessageIcon::Error);
        return;
    }
    list(to);
    note_ = tr("\"%1\" is now \"%2\".", printable(from), to);
}

void ProfilesPage::remove() {
    const ProfileRow* row = chosen();
    if (!enabledNow().canDelete || row == nullptr) return;
    const std::string name = row->name;
    if (window_.ask(tr("Delete the profile \"%1\"?", printable(name)), tr(kTitle), {tr("Delete"), tr("Cancel")}) != 0) return;
    std::string error;
    if (!deleteProfile(configHome_, name, error)) {
        window_.messageBox(tr("ERROR: The profile could not be deleted: %1", error), tr(kTitle), MessageIcon::Error);
        return;
    }
    list();
    // list was given no name to choose, so the field would still show the deleted one.
    name_.set({});
    note_ = tr("The profile \"%1\" is deleted.", printable(name));
}

bool ProfilesPage::fileDialogShown(const FileChoice& choice) {
    // True says only that a dialog was shown. It may have been cancelled, so callers also test for
    // Chosen.
    if (choice.outcome != FileChoice::Outcome::Unavailable) return true;
    window_.messageBox(tr("No file dialog could be shown: %1.\nFrom a terminal, `zentrove export FILE` writes the set's "
                          "settings to a file and `zentrove import FILE` writes a file's settings to the set.",
                          choice.problem),
                       tr(kTitle), MessageIcon::Error);
    return false;
}

void ProfilesPage::exportFile() {
    if (!enabledNow().canExport) return;
    FileQuestion q = settingsFiles();
    // The shared question asks for a file to open; export turns it into one for saving.
    q.save = true;
    q.title = tr("Export the settings on the screen");
    q.suggestedName = "zentrove-" + serialName(set_.session().facts().serialNumber()) + ".json";
    const FileChoice choice = window_.chooseFile(q);
    if (!fileDialogShown(choice) || choice.outcome != FileChoice::Outcome::Chosen) return;
    std::string error;
    if (!writeFileAtomically(choice.path, formatSettingsFile(screenSettings()), error)) {
        window_.messageBox(tr("ERROR: The settings could not be exported: %1", error), tr(kTitle), MessageIcon::Error);
        return;
    }
    note_ = tr("The settings on the screen are written to\n%1", choice.path);
}

void ProfilesPage::importFile() {
    if (!enabledNow().canImport) return;
    FileQuestion q = settingsFiles();
    q.title = tr("Import settings");
    const FileChoice choice = window_.chooseFile(q);
    if (!fileDialogShown(choice) || choice.outcome != FileChoice::Outcome::Chosen) return;
    std::string text, error;
    std::optional<SettingsFile> f;
    // Parsing happens only after a read within the size limit. Whichever step fails leaves f empty
    // and its reason in error, so one message serves both.
    if (readBoundedFile(choice.path, kMaxSettingsBytes, text, error)) f = parseSettingsFile(text, error);
    if (!f) {
        window_.messageBox(tr("ERROR: %1 cannot be imported: %2.\nNothing changed.", choice.path, error), tr(kTitle),
                           MessageIcon::Error);
        return;
    }
    // Unlike apply, nothing calls the writer after this: the imported settings stay an edit until
    // the user applies them.
    if (!putOnScreen(*f, tr("The file holds the settings of the pedal set %1, not of this one (%2).\nPut them on the screen anyway?",
                            f->serial, set_.session().facts().serialNumber()),
                     tr("Import")))
        return;
    note_ = tr("The file's settings are on the screen: Apply writes\nthem to the set.");
}

}  // namespace zentrove

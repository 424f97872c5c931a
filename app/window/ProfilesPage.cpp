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

constexpr const char* kNoConfigFolder = "There is no configuration folder to keep profiles in.";

const FileQuestion kSettingsFiles{false, {}, {}, "Settings (*.json)", "*.json"};

}  // namespace

ProfilesPage::ProfilesPage(Window& window, const SetConnection& set, Editor& editor, SetWriter& writer,
                           std::string configHome)
    : window_(window), set_(set), editor_(editor), writer_(writer), configHome_(std::move(configHome)) {}

void ProfilesPage::showAgain() {
    const ProfileRow* row = chosen();
    list(row != nullptr ? std::string(row->name) : std::string());
}

void ProfilesPage::show(PanelInputs& in, bool shown) const {
    in.profiles = rows_;
    in.profileSelected = selected_;
    in.profileTop = top_;
    in.name = name_;
    in.note = note_;
    if (shown) buttons(in);
}

void ProfilesPage::list(const std::string& choose) {
    selected_ = -1;
    top_ = 0;
    rows_ = nullptr;
    if (configHome_.empty()) {
        note_ = kNoConfigFolder;
        return;
    }
    const std::string serial = set_.session().found() ? set_.session().facts().serialNumber() : std::string();
    auto rows = std::make_shared<std::vector<ProfileRow>>();
    for (const Profile& p : scanProfiles(configHome_)) {
        ProfileRow r;
        r.name = p.name;
        if (const auto& f = p.settings) {
            r.readable = true;
            r.force = "force " + std::to_string(f->settings.brakeForce);
            // The gas on a line of its own: the line is as wide as the panel.
            const std::string values = describeDeadZones(f->settings.deadZones);
            const std::size_t gas = values.rfind("  gas");
            r.values = gas == std::string::npos ? values : values.substr(0, gas) + "\n" + values.substr(gas + 2);
            if (!f->serial.empty() && f->serial != serial) r.values += "\nkept of the set " + f->serial;
        } else {
            r.force = "cannot be read";
            r.values = "Not a settings file: `zentrove profiles` says why.";
        }
        rows->push_back(std::move(r));
    }
    rows_ = std::move(rows);
    for (std::size_t i = 0; i < rows_->size(); ++i)
        if ((*rows_)[i].name == choose) this->choose(static_cast<std::int32_t>(i));
}

void ProfilesPage::chooseShown(std::int32_t row) { choose(top_ + row); }

bool ProfilesPage::chooseBy(int direction) {
    if (!rows_) return false;
    choose(std::clamp(selected_ + direction, 0, static_cast<std::int32_t>(rows_->size()) - 1));
    return true;
}

void ProfilesPage::choose(std::int32_t row) {
    if (!rows_ || row < 0 || row >= static_cast<std::int32_t>(rows_->size())) return;
    selected_ = row;
    // The chosen row stays in view.
    top_ = std::clamp(top_, row - layout::kProfileRows + 1, row);
    // A name kept from before the rules for new names shows '?' for what reads otherwise.
    name_.set(printable((*rows_)[static_cast<std::size_t>(row)].name));
    note_ = (*rows_)[static_cast<std::size_t>(row)].values;
}

const ProfileRow* ProfilesPage::chosen() const {
    if (!rows_ || selected_ < 0 || selected_ >= static_cast<std::int32_t>(rows_->size())) return nullptr;
    return &(*rows_)[static_cast<std::size_t>(selected_)];
}

std::string ProfilesPage::nameProblem() const {
    return configHome_.empty() ? kNoConfigFolder : profileNameProblem(name_.text);
}

void ProfilesPage::buttons(PanelInputs& in) const {
    const ProfileRow* row = chosen();
    const std::string problem = nameProblem();
    const bool nameFits = problem.empty();
    const bool connected = set_.connected(), unwritten = set_.appliedAt() == 0;
    in.canSave = connected && nameFits;
    in.canApplyProfile = connected && unwritten && row != nullptr && row->readable;
    in.canRename = row != nullptr && nameFits && name_.text != row->name;
    in.canDelete = row != nullptr;
    in.canExport = connected;
    in.canImport = connected && unwritten;
    // Why a typed name will not do, while it is typed.
    if (!name_.text.empty() && !nameFits) in.note = problem;
}

PanelInputs ProfilesPage::enabledNow() const {
    PanelInputs in;
    buttons(in);
    return in;
}

void ProfilesPage::type(std::string_view text) {
    if (name_.insert(text, layout::kNameCharacters)) note_.clear();
}

bool ProfilesPage::editKey(int pressed) {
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
    const std::string name = kept.value_or(name_.text);
    if (kept && window_.ask("There is a profile \"" + printable(name) + "\" already.\nReplace it with the settings on the screen?",
                            kTitle, {"Replace", "Cancel"}) != 0)
        return;
    std::string error;
    if (!saveProfile(configHome_, name, screenSettings(), error)) {
        window_.messageBox("ERROR: The profile could not be saved: " + error, kTitle, MessageIcon::Error);
        return;
    }
    list(name);
    note_ = "The settings on the screen are kept as \"" + printable(name) + "\".";
}

void ProfilesPage::apply() {
    const ProfileRow* row = chosen();
    if (!enabledNow().canApplyProfile || row == nullptr) return;
    const std::string name = row->name;
    std::string error;
    const auto f = readProfile(configHome_, name, error);
    if (!f) {
        window_.messageBox("ERROR: " + error + ".\nNothing was written.", kTitle, MessageIcon::Error);
        list(name);
        return;
    }
    // A profile of another set applies only when the user says so, as `import --force`.
    const std::string shown = printable(name);
    if (!putOnScreen(*f, "The profile \"" + shown + "\" was kept of", "Write it to this set anyway?", "Write")) return;
    writer_.apply();
    note_ = set_.appliedAt() != 0 ? "The profile \"" + shown + "\" is written to the set."
                                  : "The profile \"" + shown + "\" is on the screen, not written to the set.";
}

SettingsFile ProfilesPage::screenSettings() const {
    return {set_.session().facts().serialNumber(), editor_.settings().values};
}

bool ProfilesPage::putOnScreen(const SettingsFile& f, const std::string& whose, const char* question, const char* yes) {
    const std::string serial = set_.session().facts().serialNumber();
    if (!f.serial.empty() && f.serial != serial &&
        window_.ask(whose + " the pedal set " + f.serial + ", not of this one (" + serial + ").\n" + question, kTitle,
                    {yes, "Cancel"}) != 0)
        return false;
    editor_.putEdit(f.settings);
    return true;
}

void ProfilesPage::rename() {
    const ProfileRow* row = chosen();
    if (!enabledNow().canRename || row == nullptr) return;
    const std::string from = row->name, to = name_.text;
    std::string error;
    if (!renameProfile(configHome_, from, to, error)) {
        window_.messageBox("ERROR: The profile could not be renamed: " + error, kTitle, MessageIcon::Error);
        return;
    }
    list(to);
    // Appended, not added to a literal: GCC 12's -O3 warns falsely (-Wrestrict) on "..." + string&&.
    note_ = std::string("\"").append(printable(from)).append("\" is now \"").append(to).append("\".");
}

void ProfilesPage::remove() {
    const ProfileRow* row = chosen();
    if (!enabledNow().canDelete || row == nullptr) return;
    const std::string name = row->name;
    if (window_.ask("Delete the profile \"" + printable(name) + "\"?", kTitle, {"Delete", "Cancel"}) != 0) return;
    std::string error;
    if (!deleteProfile(configHome_, name, error)) {
        window_.messageBox("ERROR: The profile could not be deleted: " + error, kTitle, MessageIcon::Error);
        return;
    }
    list();
    name_.set({});
    note_ = "The profile \"" + printable(name) + "\" is deleted.";
}

bool ProfilesPage::fileDialogShown(const FileChoice& choice) {
    if (choice.outcome != FileChoice::Outcome::Unavailable) return true;
    window_.messageBox("No file dialog could be shown: " + choice.problem +
                           ".\nFrom a terminal, `zentrove export FILE` writes the set's settings to a file and "
                           "`zentrove import FILE` writes a file's settings to the set.",
                       kTitle, MessageIcon::Error);
    return false;
}

void ProfilesPage::exportFile() {
    if (!enabledNow().canExport) return;
    FileQuestion q = kSettingsFiles;
    q.save = true;
    q.title = "Export the settings on the screen";
    q.suggestedName = "zentrove-" + serialName(set_.session().facts().serialNumber()) + ".json";
    const FileChoice choice = window_.chooseFile(q);
    if (!fileDialogShown(choice) || choice.outcome != FileChoice::Outcome::Chosen) return;
    std::string error;
    if (!writeFileAtomically(choice.path, formatSettingsFile(screenSettings()), error)) {
        window_.messageBox("ERROR: The settings could not be exported: " + error, kTitle, MessageIcon::Error);
        return;
    }
    note_ = "The settings on the screen are written to\n" + choice.path;
}

void ProfilesPage::importFile() {
    if (!enabledNow().canImport) return;
    FileQuestion q = kSettingsFiles;
    q.title = "Import settings";
    const FileChoice choice = window_.chooseFile(q);
    if (!fileDialogShown(choice) || choice.outcome != FileChoice::Outcome::Chosen) return;
    std::string text, error;
    std::optional<SettingsFile> f;
    if (readBoundedFile(choice.path, kMaxSettingsBytes, text, error)) f = parseSettingsFile(text, error);
    if (!f) {
        window_.messageBox("ERROR: " + choice.path + " cannot be imported: " + error + ".\nNothing changed.", kTitle,
                           MessageIcon::Error);
        return;
    }
    if (!putOnScreen(*f, "The file holds the settings of", "Put them on the screen anyway?", "Import")) return;
    note_ = "The file's settings are on the screen: Apply writes\nthem to the set.";
}

}  // namespace zentrove

#pragma once
// The panel's Profiles page: named settings in the user's configuration folder (app/Profiles).
// Save keeps the screen's values under the typed name; Apply puts a profile's values on the screen
// and writes them as the screen's Apply does; Rename and Delete change the files. Export and
// Import move settings files in and out through the system's file dialog: an import only puts
// the file's values on the screen, for the screen's Apply to write.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/files/SettingsFile.h"
#include "app/window/SetConnection.h"
#include "app/window/SetWriter.h"
#include "editor/Editor.h"
#include "platform/Window.h"
#include "view/CalibrationView.h"

namespace zentrove {

class ProfilesPage {
public:
    // `configHome`: where profiles are kept; none when empty.
    ProfilesPage(Window& window, const SetConnection& set, Editor& editor, SetWriter& writer, std::string configHome);

    // Listed again at each showing and change, the chosen one chosen again when there.
    void showAgain();
    // The page's part of a frame; its buttons where the page is `shown`.
    void show(PanelInputs& in, bool shown) const;
    // A click on the `row`th row shown; Up and Down from the chosen one (false: no list).
    void chooseShown(std::int32_t row);
    bool chooseBy(int direction);
    // Whether there is a folder whose profiles a typed name could name.
    bool nameTakesText() const { return !configHome_.empty(); }
    // Text for the focused name field; a key for it: true when it was taken (an edit, or a key
    // that acts on nothing there).
    void type(std::string_view text);
    bool editKey(int pressed);

    void save();
    void apply();
    void rename();
    void remove();
    void exportFile();
    void importFile();

private:
    void list(const std::string& choose = {});
    void choose(std::int32_t row);
    const ProfileRow* chosen() const;
    // Why the typed name cannot name a profile; empty when it can.
    std::string nameProblem() const;
    // The buttons' states, and the note on a name that will not do.
    void buttons(PanelInputs& in) const;
    // The buttons' states now: what each action asks before it acts.
    PanelInputs enabledNow() const;
    // `f`'s values on the screen as an edit; those of another set only after the question
    // (`whose` the set ..., not of this one (...).\n`question`) is answered `yes`. False when not.
    bool putOnScreen(const SettingsFile& f, const std::string& question, const char* yes);
    // The settings on the screen, of this set, as a profile or an export keeps them.
    SettingsFile screenSettings() const;
    // Settings files through the system's file dialog; where it cannot be shown, a message box
    // says why and what the command line offers instead (false).
    bool fileDialogShown(const FileChoice& choice);

    Window& window_;
    const SetConnection& set_;
    Editor& editor_;
    SetWriter& writer_;
    std::string configHome_;
    // By name; replaced, never changed, so that frames compare it by identity.
    std::shared_ptr<const std::vector<ProfileRow>> rows_;
    std::int32_t selected_ = -1;
    std::int32_t top_ = 0;  // the first row shown
    TextField name_;
    std::string note_;  // what the last action did, or why the name will not do
};

}  // namespace zentrove

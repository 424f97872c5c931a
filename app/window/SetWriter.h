#pragma once
// The window's writes to the set: Apply, "Reset to Factory" and a backup written back. Each goes
// through the one write (pedalset/SetWrite.h: read again, check, back up, rebuild, apply or
// return to factory, keep); here is how the window asks for it and tells its outcome.
#include <functional>
#include <string>

#include "app/files/Backups.h"
#include "app/window/SetConnection.h"
#include "editor/Editor.h"
#include "pedalset/SetWrite.h"
#include "platform/Window.h"

namespace zentrove {

class SetWriter {
public:
    // `backedUp`: what the set ran on before a write, taken just before it (kept for the undo
    // even where no backup could be saved); `written`: after a write that ran.
    struct Hooks {
        std::function<void(const CalibrationBackup&)> backedUp;
        std::function<void()> written;
    };
    // `stateHome`: where the backups taken before each write go; none when empty.
    SetWriter(Window& window, SetConnection& set, Editor& editor, std::string stateHome, Hooks hooks);

    // The screen's settings to the set.
    void apply();
    void resetToFactory();
    // Writes `backup` back (with its own backup first) and shows what the set then runs on. A
    // block that makes no sense for this set is refused with a message box.
    void restore(const CalibrationBackup& backup);

private:
    // `r` as the window's write to the set: made from what the screen was built from, with a
    // backup of the calibration the set runs on before it.
    SetWriteRequest request(SetWriteRequest r);
    // The one write; where no backup could be saved, the user is asked whether to write without one.
    SetWriteOutcome write(SetWriteRequest r);
    // What the window says of a write that left the set on the calibration it ran on; null
    // when the set runs on what was written.
    static const char* notTakenText(SetWriteRequest::Kind kind, const SetWriteOutcome& outcome);
    // Where the write stopped before anything was written, told in a message box (another
    // program's change: the screen takes the set's values). True when it ran.
    bool ran(const SetWriteOutcome& outcome);

    Window& window_;
    SetConnection& set_;
    Editor& editor_;
    std::string stateHome_;
    Hooks hooks_;
};

}  // namespace zentrove

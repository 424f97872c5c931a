// The two button actions of the main dialog: "Reset to Factory" and "Apply", run from the
// release of the left button over the button it was pressed on. Both go through the one write
// to the set (pedalset/SetWrite.h); here is only how the window tells its outcome.
#include <cstdio>

#include "app/files/Backups.h"
#include "app/window/MainWindow.h"
#include "pedalset/DeadZoneRule.h"
#include "pedalset/SetWrite.h"
#include "platform/Printable.h"

namespace zentrove {

SetWriteRequest MainWindow::writeRequest(SetWriteRequest r) {
    r.basis = shownFrom_;
    r.backUp = [this](std::string& error) {
        // Kept for the undo even where no backup could be saved.
        beforeLastWrite_ = backupOf(session_);
        if (p_.stateHome.empty()) {
            error = "there is no folder to keep backups in";
            return false;
        }
        return saveBackup(backupFolder(p_.stateHome, setName(session_)), *beforeLastWrite_, error);
    };
    return r;
}

SetWriteOutcome MainWindow::write(SetWriteRequest r) {
    const SetWriteOutcome o = writeToSet(session_, r);
    if (o.stopped != SetWriteOutcome::Stopped::NoBackup) return o;
    // No write without a backup, unless the user says so.
    if (p_.window.ask("No backup of what the pedal set runs on could be saved (" + printable(o.why) +
                          ").\nWrite to the set without a backup?",
                      kTitle, {"Write", "Cancel"}) != 0)
        return o;
    r.withoutBackup = true;
    return writeToSet(session_, r);
}

const char* MainWindow::notTakenText(SetWriteRequest::Kind kind, const SetWriteOutcome& o) {
    if (kind == SetWriteRequest::Kind::Factory)
        return o.returned.switched ? nullptr : "ERROR: Failed to set back Calibration ID to Factory Settings.";
    switch (o.applied.result) {
        case PedalSession::Applied::NotVerified: return "ERROR: Failed to write calibration data.";
        case PedalSession::Applied::NotSwitched: return "ERROR: Failed to set Calibration ID to User-Setting.";
        default: return nullptr;
    }
}

bool MainWindow::writeRan(const SetWriteOutcome& o) {
    switch (o.stopped) {
        case SetWriteOutcome::Stopped::No:
            if (panel_.open) listHistory();  // with the backup taken before it
            return true;
        case SetWriteOutcome::Stopped::NoBackup: return false;  // the user chose not to write without one
        case SetWriteOutcome::Stopped::NotRead:
        case SetWriteOutcome::Stopped::Changed:
            // The edits go: the handles and the slider show what the set runs on now.
            takeSettings();
            editor_.forgetEdits();
            p_.window.messageBox(o.stopped == SetWriteOutcome::Stopped::Changed
                                     ? "The pedal set's settings were changed by another program.\n"
                                       "Nothing was written; the window now shows the set's values."
                                     : "ERROR: The pedal set's settings could not be read.\nNothing was written.",
                                 kTitle, MessageIcon::Error);
            return false;
        case SetWriteOutcome::Stopped::NotHeld: {
            const NotHeld& bad = *o.notHeld;
            char text[256];
            std::snprintf(text, sizeof text,
                          "ERROR: The %s dead zone of %.1f%% cannot be stored in the device.\n"
                          "The nearest value it can hold is %.1f%%. Nothing was written.",
                          deadZoneName(bad.deadZone), bad.asked * 100.0 / 65535.0, bad.nearest * 100.0 / 65535.0);
            p_.window.messageBox(text, kTitle, MessageIcon::Error);
            return false;
        }
    }
    return false;
}

void MainWindow::resetToFactory() {
    if (!maySetBeWritten()) return;
    const SetWriteOutcome o = write(writeRequest({.kind = SetWriteRequest::Kind::Factory}));
    if (!writeRan(o)) return;
    takeSettings();
    if (const char* text = notTakenText(SetWriteRequest::Kind::Factory, o)) p_.window.messageBox(text, kTitle, MessageIcon::Error);
    applyTime_ = p_.clock.now();
}

void MainWindow::writeCalibration() {
    if (!maySetBeWritten()) return;
    SetWriteRequest r = writeRequest({.kind = SetWriteRequest::Kind::Settings});
    r.settings = editor_.settings().values;
    r.switched = [this] { applyTime_ = p_.clock.now(); };
    const SetWriteOutcome o = write(r);
    if (!writeRan(o)) return;
    const PedalSession::ApplyOutcome& applied = o.applied;
    if (const char* text = notTakenText(SetWriteRequest::Kind::Settings, o)) {
        // The set is left on the calibration it ran on and nothing claims success, so the editor
        // stays open for another try.
        p_.window.messageBox(text, kTitle, MessageIcon::Error);
        return;
    }
    if (!applied.echoSent) return;
    // The echo's settings reads told the set's values.
    editor_.markApplied();
    takeSettings();
    if (applied.result == PedalSession::Applied::Done) applyTime_ = p_.clock.now();
    else p_.window.messageBox("Failed to write calibration!", kTitle, MessageIcon::None);
}

}  // namespace zentrove

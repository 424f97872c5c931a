/*
 * Carries out the window's writes to the set and tells the user how each one ended. An action
 * builds its request with request(), sends it through write(), and hands the outcome to ran(),
 * which deals with a write that stopped early. Only when ran() returns true does the action look
 * at the result itself, with notTakenText() for the failures that left the old calibration
 * running. The session, the editor and the note of the last write are shared with the rest of the
 * window, so each path also settles whether the screen keeps its edits or takes the set's values.
 */
#include "app/window/SetWriter.h"

#include <cstdio>
#include <utility>

#include "app/window/Title.h"
#include "pedalset/DeadZoneRule.h"
#include "platform/Printable.h"

namespace zentrove {

SetWriter::SetWriter(Window& window, SetConnection& set, Editor& editor, std::string stateHome, Hooks hooks)
    : window_(window), set_(set), editor_(editor), stateHome_(std::move(stateHome)), hooks_(std::move(hooks)) {}

// The basis is fixed here, when the request is made, while the backup is taken only when the
// callback runs. The callback holds `this`, so a request must not outlive its writer.
SetWriteRequest SetWriter::request(SetWriteRequest r) {
    r.basis = set_.shownFrom();
    r.backUp = [this](std::string& error) {
        const CalibrationBackup before = backupOf(set_.session());
        // Runs ahead of the folder check and the save, either of which can end the callback with
        // false.
        hooks_.backedUp(before);
        if (stateHome_.empty()) {
            error = tr("there is no folder to keep backups in");
            return false;
        }
        return saveBackup(backupFolder(stateHome_, setName(set_.session())), before, error);
    };
    return r;
}

// Cancel hands back the first outcome, still NoBackup, which ran() turns into a silent false. Any
// answer but the first button, index 0, counts as Cancel.
SetWriteOutcome SetWriter::write(SetWriteRequest r) {
    const SetWriteOutcome o = writeToSet(set_.session(), r);
    if (o.stopped != SetWriteOutcome::Stopped::NoBackup) return o;
    // No write without a backup, unless the user says so.
    if (window_.ask(tr("No backup of what the pedal set runs on could be saved (%1).\nWrite to the set without a backup?",
                       printable(o.why)),
                    tr(kTitle), {tr("Write"), tr("Cancel")}) != 0)
        return o;
    // `r` is this call's own copy, so the consent covers this write alone and the next one asks
    // again.
    r.withoutBackup = true;
    return writeToSet(set_.session(), r);
}

const char* SetWriter::notTakenText(SetWriteRequest::Kind kind, const SetWriteOutcome& o) {
    if (kind == SetWriteRequest::Kind::Factory)
        return o.returned.switched ? nullptr : tr("ERROR: Failed to set back Calibration ID to Factory Settings.");
    // Other results give null too, even if they are not a full success, so apply() and restore()
    // make a further check of their own.
    switch (o.applied.result) {
        case PedalSession::Applied::NotVerified: return tr("ERROR: Failed to write calibration data.");
        case PedalSession::Applied::NotSwitched: return tr("ERROR: Failed to set Calibration ID to User-Setting.");
        default: return nullptr;
    }
}

// True means that the write ran, not that it succeeded: the caller still has to look at the
// result. The written hook is called before the caller updates the screen.
bool SetWriter::ran(const SetWriteOutcome& o) {
    switch (o.stopped) {
        case SetWriteOutcome::Stopped::No:
            hooks_.written();
            return true;
        case SetWriteOutcome::Stopped::NoBackup: return false;  // the user chose not to write without one
        case SetWriteOutcome::Stopped::NotRead:
        case SetWriteOutcome::Stopped::Changed:
            // The edits go: the handles and the slider show what the set runs on now.
            set_.takeSettings();
            editor_.forgetEdits();
            window_.messageBox(o.stopped == SetWriteOutcome::Stopped::Changed
                                   ? tr("The pedal set's settings were changed by another program.\n"
                                        "Nothing was written; the window now shows the set's values.")
                                   : tr("ERROR: The pedal set's settings could not be read.\nNothing was written."),
                               tr(kTitle), MessageIcon::Error);
            return false;
        // The edits stay on the screen here, so the user can correct the one value named.
        // `notHeld` must be filled in whenever this stop is reported, as it is read unchecked.
        case SetWriteOutcome::Stopped::NotHeld: {
            const NotHeld& bad = *o.notHeld;
            // Full scale is 65535 units: 6554 units give 655400 / 65535, shown as 10.0.
            const auto percent = [](std::int32_t units) {
                char text[16];
                std::snprintf(text, sizeof text, "%.1f", units * 100.0 / 65535.0);
                return std::string(text);
            };
            // TRANSLATORS: %1 names a dead zone ("clutch beginning"); %2 and %3 are percentages.
            window_.messageBox(tr("ERROR: The %1 dead zone of %2% cannot be stored in the device.\n"
                                  "The nearest value it can hold is %3%. Nothing was written.",
                                  deadZoneName(bad.deadZone), percent(bad.asked), percent(bad.nearest)),
                               tr(kTitle), MessageIcon::Error);
            return false;
        }
    }
    return false;
}

void SetWriter::resetToFactory() {
    if (!set_.maySetBeWritten()) return;
    const SetWriteOutcome o = write(request({.kind = SetWriteRequest::Kind::Factory}));
    if (!ran(o)) return;
    set_.takeSettings();
    if (const char* text = notTakenText(SetWriteRequest::Kind::Factory, o)) window_.messageBox(text, tr(kTitle), MessageIcon::Error);
    set_.applied();
}

void SetWriter::apply() {
    if (!set_.maySetBeWritten()) return;
    SetWriteRequest r = request({.kind = SetWriteRequest::Kind::Settings});
    r.settings = editor_.settings().values;
    // Notes the time as soon as the write reports the switch, while write() is still running; a
    // result of Done notes it again below.
    r.switched = [this] { set_.applied(); };
    const SetWriteOutcome o = write(r);
    if (!ran(o)) return;
    const PedalSession::ApplyOutcome& applied = o.applied;
    if (const char* text = notTakenText(SetWriteRequest::Kind::Settings, o)) {
        // The set is left on the calibration it ran on and nothing claims success, so the editor
        // stays open for another try.
        window_.messageBox(text, tr(kTitle), MessageIcon::Error);
        return;
    }
    // Without the echo no fresh values were read back, so the edits are left standing.
    if (!applied.echoSent) return;
    // The echo's settings reads told the set's values.
    editor_.markApplied();
    // Also renews shownFrom(); otherwise the next request would carry the basis from before this
    // write.
    set_.takeSettings();
    if (applied.result == PedalSession::Applied::Done) set_.applied();
    else window_.messageBox(tr("Failed to write calibration!"), tr(kTitle), MessageIcon::None);
}

void SetWriter::restore(const CalibrationBackup& backup) {
    const SetWriteRequest r = request(restoreRequest(backup));
    // Only a Block request carries a calibration to check. This comes before the lock question, so
    // an unfit backup is refused with its own reason even where the lock folder is unusable.
    if (r.kind == SetWriteRequest::Kind::Block)
        if (const std::string problem = blockProblem(backup.block, set_.session().probe().factoryBrakeScale); !problem.empty()) {
            window_.messageBox(tr("ERROR: The backup's calibration makes no sense for this pedal set: %1.\nNothing was written.",
                                  problem),
                               tr(kTitle), MessageIcon::Error);
            return;
        }
    if (!set_.maySetBeWritten()) return;
    const SetWriteOutcome o = write(r);
    if (!ran(o)) return;
    // The screen shows what the set runs on now, whatever it was before.
    set_.takeSettings();
    editor_.forgetEdits();
    if (const char* text = notTakenText(r.kind, o)) {
        // The set runs on what it ran on: nothing claims success.
        window_.messageBox(text, tr(kTitle), MessageIcon::Error);
        return;
    }
    if (!o.done(r.kind)) window_.messageBox(tr("Failed to write calibration!"), tr(kTitle), MessageIcon::None);
    set_.applied();
}

}  // namespace zentrove

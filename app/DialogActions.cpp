// The two button actions of the main dialog: "Reset to Factory" and "Apply", run from the
// release of the left button over the button it was pressed on.
#include <cstdio>

#include "app/Backups.h"
#include "app/CalibrationDlg.h"
#include "pedalset/Apply.h"
#include "pedalset/DeadZoneRule.h"

namespace zentrove {

void CVORN_EndUser_CalibrationDlg::backUpBeforeWriting() {
    if (p_.stateHome.empty()) return;
    std::string error;
    if (!saveBackup(backupFolder(p_.stateHome, session_.facts().serialNumber()), backupOf(session_), error))
        std::fprintf(stderr, "zentrove: no backup could be saved before writing to the set: %s\n", error.c_str());
}

void CVORN_EndUser_CalibrationDlg::resetToFactory() {
    if (!maySetBeWritten() || !setUnchangedSinceShown()) return;
    backUpBeforeWriting();
    const PedalSession::FactoryOutcome reset = session_.returnToFactory();
    takeSettings();
    if (!reset.switched)
        p_.window.messageBox("ERROR: Failed to set back Calibration ID to Factory Settings.", kTitle, MessageIcon::Error);
    m_applyTime = p_.clock.now();
}

void CVORN_EndUser_CalibrationDlg::writeCalibration() {
    if (!maySetBeWritten() || !setUnchangedSinceShown()) return;
    const CalibrationBlock asRead = session_.block();
    const SetLimits limits = session_.limits();
    // Nothing is written that would read back as other values than those on the screen.
    if (const auto bad = firstNotHeld(asRead, m_view.settings.deadZone, m_view.settings.brakeForce, limits)) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "ERROR: The %s dead zone of %.1f%% cannot be stored in the device.\n"
                      "The nearest value it can hold is %.1f%%. Nothing was written.",
                      deadZoneName(bad->index), bad->asked * 100.0 / 65535.0, bad->nearest * 100.0 / 65535.0);
        p_.window.messageBox(text, kTitle, MessageIcon::Error);
        return;
    }
    backUpBeforeWriting();
    // The user block from the edited values; untouched bytes go back as they were.
    CalibrationBlock block = asRead;
    rebuildCalibrationBlock(block, m_view.settings.deadZone, m_view.settings.brakeForce, limits.axisMin,
                            limits.axisMax, limits.factoryBrakeScale);
    const PedalSession::ApplyOutcome applied =
        session_.apply(block, m_view.settings.deadZone, [this] { m_applyTime = p_.clock.now(); });
    if (applied.result == PedalSession::Applied::NotVerified || applied.result == PedalSession::Applied::NotSwitched) {
        // The set is left on the calibration it ran on and nothing claims success, so the editor
        // stays open for another try.
        p_.window.messageBox(applied.result == PedalSession::Applied::NotVerified
                                 ? "ERROR: Failed to write calibration data."
                                 : "ERROR: Failed to set Calibration ID to User-Setting.",
                             kTitle, MessageIcon::Error);
        return;
    }
    if (!applied.echoSent) return;
    // The echo's settings reads told the set's values.
    m_view.settings.settingsApplied = true;
    takeSettings();
    if (applied.result == PedalSession::Applied::Done) m_applyTime = p_.clock.now();
    else p_.window.messageBox("Failed to write calibration!", kTitle, MessageIcon::None);
}

}  // namespace zentrove

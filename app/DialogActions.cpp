// The two button actions of the main dialog: "Reset to Factory" and "Apply", run from the
// release of the left button over the button it was pressed on.
#include <cstdio>

#include "app/Backups.h"
#include "app/CalibrationDlg.h"
#include "pedalset/Apply.h"
#include "pedalset/DeadZoneRule.h"
#include "pedalset/DeviceInfo.h"
#include "pedalset/Exchanges.h"
#include "pedalset/FeatureChannel.h"
#include "view/Layout.h"

namespace zentrove {

void CVORN_EndUser_CalibrationDlg::OnLButtonUp(std::uint32_t flags, int x, int y) {
    wakeFrames();
    const bool dragging = m_view.movingDZIndex != kNoSetting;
    m_view.movingDZIndex = kNoSetting;  // ends a drag, keeping its values
    using namespace layout;
    std::int32_t r = buttonAt(x, y);
    if (r != m_pressedButton || !m_connected) r = kPressNone;
    if (r != m_pressedButton || m_pressedButton == kPressNone) {
        m_pressedButton = kPressNone;
        return;
    }
    if (dragging) return;
    // Acts on the look the last frame drew the button with.
    if (r == kPressFactory) {
        if (m_view.drawnButtonLook[kPressFactory] < kNormal) return;
        resetToFactory();
    } else if (r == kPressApply) {
        if (m_view.drawnButtonLook[kPressApply] < kNormal) return;
        writeCalibration();
    } else {
        return;
    }
    m_mouseFlags = flags;
    updateHover((flags & MK_LBUTTON) != 0, x, y);
}

void CVORN_EndUser_CalibrationDlg::backUpBeforeWriting() {
    if (p_.stateHome.empty()) return;
    CalibrationBlock block;
    {
        std::lock_guard lock(m_hMutex);
        block = m_calibrationBlock;
    }
    const CalibrationBackup b =
        backupOf(m_view.firmwareText, m_view.serialText, m_view.onFactoryCalibration, readManufacturing_, block);
    std::string error;
    if (!saveBackup(backupFolder(p_.stateHome, m_view.serialText), b, error))
        std::fprintf(stderr, "zentrove: no backup could be saved before writing to the set: %s\n", error.c_str());
}

void CVORN_EndUser_CalibrationDlg::resetToFactory() {
    if (!maySetBeWritten()) return;
    backUpBeforeWriting();
    FeatureChannel channel = featureChannel();
    const ResetOutcome reset = returnToFactory(channel);
    takeResponse(parseFeatureResponse(reset.response));
    if (!reset.switched)
        p_.window.messageBox("ERROR: Failed to set back Calibration ID to Factory Settings.", kTitle, MessageIcon::Error);
    readDeviceSettings();
    m_applyTime = p_.clock.now();
}

void CVORN_EndUser_CalibrationDlg::writeCalibration() {
    if (!maySetBeWritten()) return;
    CalibrationBlock block, asRead;
    SetLimits limits;
    {
        std::lock_guard lock(m_hMutex);
        asRead = m_calibrationBlock;
        limits = {m_axisMin, m_axisMax, m_factoryBrakeScale};
    }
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
    // A: the user block from the edited values; untouched bytes go back as they were.
    block = asRead;
    rebuildCalibrationBlock(block, m_view.settings.deadZone, m_view.settings.brakeForce, limits.axisMin,
                            limits.axisMax, limits.factoryBrakeScale);
    {
        std::lock_guard lock(m_hMutex);
        m_calibrationBlock = block;
    }

    // B and C: write and verify, switch to the user setting.
    FeatureChannel channel = featureChannel();
    const WriteOutcome written = writeUserCalibration(channel, block);
    if (written.switchRead) takeResponse(parseFeatureResponse(written.switchResponse));
    if (written.result != WriteResult::Switched) {
        // The set is left on the calibration it ran on: the record goes back to that block and
        // nothing claims success, so the editor stays open for another try.
        p_.window.messageBox(written.result == WriteResult::NotVerified
                                 ? "ERROR: Failed to write calibration data."
                                 : "ERROR: Failed to set Calibration ID to User-Setting.",
                             kTitle, MessageIcon::Error);
        std::lock_guard lock(m_hMutex);
        m_calibrationBlock = asRead;
        return;
    }
    m_applyTime = p_.clock.now();

    // D
    sendSettingsEcho();
}

void CVORN_EndUser_CalibrationDlg::sendSettingsEcho() {
    const std::size_t n = m_hidCaps.OutputReportByteLength;
    // The report's layout needs 31 bytes; a shorter output report cannot carry it.
    if (n < echo::kInputCopy) return;
    std::vector<std::uint8_t> report;
    {
        std::lock_guard lock(m_hMutex);
        report = buildSettingsEcho(n, m_view.settings.deadZone, m_lastInputReport, vendorOf(p_.supportedIdentity));
    }
    m_view.settings.settingsApplied = true;
    const bool confirmed = confirmEcho(
        m_hDevice.get(), p_.clock, report, [this] { readDeviceSettings(); },
        [this, &report] {
            std::lock_guard lock(m_hMutex);
            return echoes(report, m_lastInputReport.data(), m_lastInputReport.size());
        });
    if (confirmed) m_applyTime = p_.clock.now();
    else p_.window.messageBox("Failed to write calibration!", kTitle, MessageIcon::None);
}

}  // namespace zentrove

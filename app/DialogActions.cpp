// The two button actions of the main dialog: "Reset to Factory" and "Apply", run from the
// release of the left button over the button it was pressed on.
#include <cstring>

#include "app/CalibrationDlg.h"
#include "protocol/Apply.h"
#include "protocol/DeviceInfo.h"
#include "protocol/FeatureChannel.h"

namespace zentrove {

void CVORN_EndUser_CalibrationDlg::OnLButtonUp(std::uint32_t flags, int x, int y) {
    const bool dragging = m_view.movingDZIndex != kNoSetting;
    m_view.movingDZIndex = kNoSetting;  // ends a drag, keeping its values
    std::int32_t r = buttonAt(x, y);
    if (r != m_pressedButton || !m_connected) r = -1;
    if (r != m_pressedButton || m_pressedButton == -1) {
        m_pressedButton = -1;
        return;
    }
    if (dragging) return;
    if (r == 0) {
        if (m_view.drawnButtonLook[0] < 1) return;
        resetToFactory();
    } else if (r == 3) {
        if (m_view.drawnButtonLook[3] < 1) return;
        writeCalibration();
    } else {
        return;
    }
    m_mouseFlags = flags;
    updateHover((flags & MK_LBUTTON) != 0, x, y);
}

void CVORN_EndUser_CalibrationDlg::resetToFactory() {
    FeatureChannel channel = featureChannel();
    channel.sendFeatureCommand(feature::kCmdSetCalibration, {feature::kFactoryCalibration});
    channel.sendFeatureCommand(feature::kCmdSelect, {feature::kAddrFactoryBlock});
    const feature::Report r = channel.readFeatureResponse();
    parseFeatureResponse(r, {m_view.firmwareText, m_view.serialText}, m_calibrationBlock, m_hMutex);
    if (r[feature::kCalibrationId] != feature::kFactoryCalibration) {
        p_.window.messageBox("ERROR: Failed to set back Calibration ID to Factory Settings.", kTitle,
                             MessageIcon::Error);
    } else if (const std::uint8_t m = r[feature::kManufacturing]; (m & feature::kMfgFactoryReset) == 0) {
        channel.sendFeatureCommand(feature::kCmdSetManufacturing,
                                   {0x00, static_cast<std::uint8_t>(m | feature::kMfgFactoryReset)});
    }
    readDeviceSettings();
    m_applyTime = p_.clock.now();
}

void CVORN_EndUser_CalibrationDlg::writeCalibration() {
    // A: the user block from the edited values; untouched bytes go back as they were.
    CalibrationBlock block, asRead;
    {
        std::lock_guard lock(m_hMutex);
        asRead = m_calibrationBlock;
        rebuildCalibrationBlock(m_calibrationBlock, m_view.settings.deadZone, m_view.settings.brakeForce, m_axisMin,
                                m_axisMax, m_factoryBrakeScale);
        block = m_calibrationBlock;
    }
    // A failed write or switch leaves the set on the calibration it ran on: the record goes
    // back to that block and nothing claims success, so the editor stays open for another try.
    auto failed = [&](const char* text) {
        p_.window.messageBox(text, kTitle, MessageIcon::Error);
        std::lock_guard lock(m_hMutex);
        m_calibrationBlock = asRead;
    };

    // B: write, then read both chunks back and compare byte for byte.
    FeatureChannel channel = featureChannel();
    std::uint8_t write[2 + CalibrationBlock::kSize] = {feature::kAddrUserBlock, CalibrationBlock::kSize};
    std::memcpy(write + 2, block.bytes.data(), CalibrationBlock::kSize);
    channel.sendFeatureCommand(feature::kCmdWriteBlock, write);
    bool verified = false;
    channel.sendFeatureCommand(feature::kCmdSelect, {feature::kAddrUserBlock});
    feature::Report r = channel.readFeatureResponse();
    if (std::equal(block.bytes.begin(), block.bytes.begin() + CalibrationBlock::kFirstChunk, &r[feature::kData])) {
        channel.sendFeatureCommand(feature::kCmdSelect, {feature::kAddrUserBlockTail});
        r = channel.readFeatureResponse();
        verified = std::equal(block.bytes.begin() + CalibrationBlock::kFirstChunk, block.bytes.end(), &r[feature::kData]);
    }
    if (!verified) return failed("ERROR: Failed to write calibration data.");

    // C: run on the user setting, and move the manufacturing stage on.
    channel.sendFeatureCommand(feature::kCmdSetCalibration, {feature::kUserCalibration});
    channel.sendFeatureCommand(feature::kCmdSelect, {feature::kAddrFactoryBlock});
    r = channel.readFeatureResponse();
    parseFeatureResponse(r, {m_view.firmwareText, m_view.serialText}, m_calibrationBlock, m_hMutex);
    if (r[feature::kCalibrationId] != feature::kUserCalibration)
        return failed("ERROR: Failed to set Calibration ID to User-Setting.");
    const std::uint8_t m = r[feature::kManufacturing];
    if ((m & feature::kMfgStageMask) < feature::kMfgStage2)
        channel.sendFeatureCommand(feature::kCmdSetManufacturing,
                                   {0x00, static_cast<std::uint8_t>((m & 0xEF) | feature::kMfgStage2)});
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
        report = buildSettingsEcho(n, m_view.settings.deadZone, m_lastInputReport);
    }
    m_view.settings.settingsApplied = true;

    bool confirmed = false;
    for (int attempt = 0; attempt < 6 && !confirmed; ++attempt) {
        if (m_hDevice) m_hDevice->writeOutput(report.data(), report.size(), 5000);
        p_.clock.sleepMs(10);
        readDeviceSettings();
        p_.clock.sleepMs(250);
        std::lock_guard lock(m_hMutex);
        confirmed = std::equal(report.begin() + echo::kEchoedFirst, report.begin() + echo::kInputCopy,
                               m_lastInputReport.begin() + echo::kEchoInInput);
    }
    p_.clock.sleepMs(25);
    if (confirmed) m_applyTime = p_.clock.now();
    else p_.window.messageBox("Failed to write calibration!", kTitle, MessageIcon::None);
}

}  // namespace zentrove

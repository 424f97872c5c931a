// Connection attempts of the main dialog: find the supported pedal set among the attached game
// controllers, open it, check its factory calibration, and start the connection.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/CalibrationDlg.h"
#include "pedalset/Exchanges.h"
#include "pedalset/FeatureChannel.h"
#include "platform/SetLock.h"

namespace zentrove {

void CVORN_EndUser_CalibrationDlg::connectDevice() {
    m_connected = false;
    disconnectDevice();
    // A device refused at the last attempt was left open for its closing command; the new
    // attempt opens whatever it finds afresh.
    m_hDevice.reset();
    m_pDirectInput = &p_.hid;

    m_view.firmwareText[0] = '\0';
    m_view.serialText[0] = '\0';
    m_view.productId = 0;
    m_pInputDevice.reset();
    for (const HidDeviceInfo& info : m_pDirectInput->enumerate())
        if (!onEnumDevice(info)) break;

    if (m_pInputDevice) {
        m_view.settings.brakeForceEdited = false;
        m_view.settings.setLimit = nullptr;  // until this set's settings are read
        m_factoryBrakeScale = 0.0f;
        FeatureChannel channel = featureChannel();
        const ConnectProbe probe = probeAtConnect(channel);
        m_factoryBrakeScale = probe.factoryBrakeScale;
        if (!probe.hasFactoryCalibration()) {
            char text[128];
            std::snprintf(text, sizeof text,
                          "ERROR: The device has no factory calibration written!\nManufacturing Byte Code=0x%.2X",
                          probe.manufacturing);
            p_.window.messageBox(text, kTitle, MessageIcon::Error);
        } else {
            advanceStageAtConnect(channel, probe.manufacturing);
            {
                std::lock_guard lock(m_hMutex);
                m_axisMin.fill(0x3FBF);
                m_axisMax.fill(0x403F);
            }
            startReader();
            m_connected = true;
            takeSetLock();
            m_view.settings.settingsApplied = false;
        }
    }

    m_applyTime = 0;
    m_view.settings.settingsChanged = false;
    const Point cursor = p_.window.cursorScreenPos();
    const Point origin = p_.window.clientOrigin();
    updateHover((m_mouseFlags & MK_LBUTTON) != 0, cursor.x - origin.x, cursor.y - origin.y);
    p_.window.invalidate();
    m_connectTime = static_cast<std::int32_t>(p_.clock.now());
    if (m_connected) p_.window.setTimer(kSettingsTimer, kSettingsMs);
}

bool CVORN_EndUser_CalibrationDlg::onEnumDevice(const HidDeviceInfo& instance) {
    if (instance.productIdentity != p_.supportedIdentity) return true;
    m_view.productId = p_.supportedIdentity;
    const std::size_t n = std::min(instance.path.size(), sizeof m_devicePath - 1);
    std::memcpy(m_devicePath, instance.path.data(), n);
    m_devicePath[n] = '\0';
    m_hDevice = m_pDirectInput->open(m_devicePath);
    if (m_hDevice == nullptr) {
        // On Linux a set nobody gave this user access to is the usual first experience;
        // say so once instead of showing only "Please plug a device".
        if (m_pDirectInput->lastOpenDenied() && !permissionToldOnce_) {
            permissionToldOnce_ = true;
            p_.window.messageBox(
                "ERROR: The pedal set was found but cannot be opened (permission denied).\n"
                "Install the udev rule 69-zentrove.rules (see README), then unplug and plug the set in again.",
                kTitle, MessageIcon::Error);
        }
        return true;
    }
    m_pInputDevice = instance;
    m_hidCaps = m_hDevice->caps();
    return false;
}

bool CVORN_EndUser_CalibrationDlg::takeSetLock() {
    if (p_.lockDir.empty() || setLock_ != nullptr) return true;
    lockTriedAt_ = p_.clock.now();
    SetLock::Result r = SetLock::acquire(p_.lockDir, m_devicePath, "the window");
    setLock_ = std::move(r.lock);
    lockRefusal_ = r.inUse ? "The pedal set is in use by another program (" + r.why +
                                 ").\nNothing was written; try again when it has finished."
                           : "Nothing was written: " + r.why + ".";
    return setLock_ != nullptr;
}

bool CVORN_EndUser_CalibrationDlg::maySetBeWritten() {
    if (takeSetLock()) return true;
    p_.window.messageBox(lockRefusal_, kTitle, MessageIcon::Error);
    return false;
}

void CVORN_EndUser_CalibrationDlg::disconnectDevice() {
    p_.window.killTimer(kSettingsTimer);
    setLock_.reset();
    if (m_hStopEvent == nullptr) return;
    stopReader();
    m_hStoppedEvent.reset();
    m_hStopEvent.reset();
    p_.clock.sleepMs(100);
    m_hDevice.reset();
}

}  // namespace zentrove

// Connection attempts of the main dialog: the session finds the supported pedal set among the
// attached game controllers, opens it and checks its factory calibration; the dialog tells what
// stands in the way and takes the set's lock.
#include <cctype>
#include <cstdio>
#include <string>

#include "app/CalibrationDlg.h"
#include "platform/SetLock.h"
#include "platform/SystemHelp.h"

namespace zentrove {

void CVORN_EndUser_CalibrationDlg::connectDevice() {
    m_connected = false;
    p_.window.killTimer(kSettingsTimer);
    setLock_.reset();
    m_view.settings.brakeForceEdited = false;
    m_view.settings.setLimit = nullptr;  // until this set's settings are read
    const PedalSession::ConnectOutcome c = session_.connect();
    // On Linux a set nobody gave this user access to is the usual first experience; say so
    // once instead of showing only "Please plug a device".
    if (c.permissionDenied && !permissionToldOnce_) {
        permissionToldOnce_ = true;
        std::string help = permissionHelp();
        help[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(help[0])));
        p_.window.messageBox("ERROR: The pedal set was found but cannot be opened (permission denied).\n" + help + ".",
                             kTitle, MessageIcon::Error);
    }
    if (c.result == PedalSession::Connected::NoFactoryCalibration) {
        char text[128];
        std::snprintf(text, sizeof text,
                      "ERROR: The device has no factory calibration written!\nManufacturing Byte Code=0x%.2X",
                      c.manufacturing);
        p_.window.messageBox(text, kTitle, MessageIcon::Error);
    } else if (c.result == PedalSession::Connected::Yes) {
        m_connected = true;
        takeSetLock();
        m_view.settings.settingsApplied = false;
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

bool CVORN_EndUser_CalibrationDlg::takeSetLock() {
    if (p_.lockDir.empty() || setLock_ != nullptr) return true;
    lockTriedAt_ = p_.clock.now();
    SetLock::Result r = SetLock::acquire(p_.lockDir, session_.device().path, "the window");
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

}  // namespace zentrove

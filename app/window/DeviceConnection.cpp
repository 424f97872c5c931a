// Connection attempts of the main dialog: the session finds the supported pedal set among the
// attached game controllers, takes its locks, opens it and checks its factory calibration; the
// dialog tells what stands in the way.
#include <cctype>
#include <cstdio>
#include <string>

#include "app/window/MainWindow.h"
#include "platform/SetLock.h"
#include "platform/SystemHelp.h"

namespace zentrove {

void MainWindow::connectDevice() {
    connected_ = false;
    connectedSet_.clear();  // known again at the settings read
    p_.window.killTimer(kSettingsTimer);
    lockProblem_.clear();
    // What games read is examined again for each connection; a replug undoes the per-plug fix.
    gamesExamined_ = false;
    gamesFixNote_.clear();
    editor_.connecting();
    // A lock folder that cannot be used keeps only the writes back, with its reason.
    const PedalSession::ConnectOutcome c =
        session_.connect({p_.lockDir, "the window", SetLock::Access::Write, /*folderRequired=*/false});
    if (!c.userLockProblem.empty()) lockProblem_ = "Nothing was written: " + c.userLockProblem + ".";
    if (c.result == PedalSession::Connected::Refused) {
        const std::string heldBy = c.userLockInUse ? c.userLockRefusal : c.lock.reason();
        // A command holds the set for a few seconds; a set held longer (a second window) is told
        // once, so that the empty screen explains itself.
        const std::uint32_t now = p_.clock.now();
        if (!inUseSince_) inUseSince_ = now;
        if (!inUseTold_ && now - *inUseSince_ >= kInUseTellMs) {
            inUseTold_ = true;
            p_.window.messageBox("The pedal set is in use by another program (" + heldBy +
                                     ").\nThe window connects to it once it is free.",
                                 kTitle, MessageIcon::None);
        }
    } else {
        inUseSince_.reset();
        inUseTold_ = false;
    }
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
        connected_ = true;
    }
    editor_.connected(connected_);

    applyTime_ = 0;
    const Point cursor = p_.window.cursorScreenPos();
    const Point origin = p_.window.clientOrigin();
    updateHover((mouseFlags_ & kLeftButtonDown) != 0, cursor.x - origin.x, cursor.y - origin.y);
    p_.window.invalidate();
    connectTime_ = static_cast<std::int32_t>(p_.clock.now());
    if (connected_) p_.window.setTimer(kSettingsTimer, kSettingsMs);
    // A set another process holds is tried again until it is free.
    if (c.result == PedalSession::Connected::Refused) p_.window.setTimer(kConnectTimer, kInUseRetryMs);
}

bool MainWindow::maySetBeWritten() {
    if (lockProblem_.empty()) return true;
    p_.window.messageBox(lockProblem_, kTitle, MessageIcon::Error);
    return false;
}

}  // namespace zentrove

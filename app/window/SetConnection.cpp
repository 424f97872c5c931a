// Connection attempts of the window: the session finds the supported pedal set among the
// attached game controllers, takes its locks, opens it and checks its factory calibration; the
// window tells what stands in the way. After a connection, the set's settings are read and the
// screen takes them.
#include "app/window/SetConnection.h"

#include <cctype>
#include <cstdio>
#include <utility>

#include "app/files/Backups.h"
#include "app/window/Title.h"
#include "pedalset/DeadZoneRule.h"
#include "platform/SetLock.h"
#include "platform/SystemHelp.h"

namespace zentrove {

SetConnection::SetConnection(Window& window, PedalSession::Setup setup, Editor& editor, std::string lockDir, Hooks hooks)
    : window_(window),
      clock_(setup.clock),
      editor_(editor),
      lockDir_(std::move(lockDir)),
      hooks_(std::move(hooks)),
      session_(std::move(setup)) {}

void SetConnection::start() { window_.setTimer(kConnectTimer, kConnectMs); }

void SetConnection::devicesChanged() {
    window_.killTimer(kConnectTimer);
    window_.setTimer(kConnectTimer, kConnectMs);
}

bool SetConnection::timerFired(int id) {
    switch (id) {
        case kConnectTimer:
            window_.killTimer(kConnectTimer);
            attempt();
            return true;
        case kSettingsTimer:
            window_.killTimer(kSettingsTimer);
            readSettings();
            return true;
        default: return false;
    }
}

void SetConnection::close() {
    window_.killTimer(kSettingsTimer);
    session_.close();
}

void SetConnection::attempt() {
    connected_ = false;
    setName_.clear();  // known again at the settings read
    window_.killTimer(kSettingsTimer);
    lockProblem_.clear();
    hooks_.attempting();
    editor_.connecting();
    // A lock folder that cannot be used keeps only the writes back, with its reason.
    const PedalSession::ConnectOutcome c =
        session_.connect({lockDir_, "the window", SetLock::Access::Write, /*folderRequired=*/false});
    if (!c.userLockProblem.empty()) lockProblem_ = tr("Nothing was written: %1.", c.userLockProblem);
    if (c.result == PedalSession::Connected::Refused) {
        const std::string heldBy = c.userLockInUse ? c.userLockRefusal : c.lock.reason();
        // A command holds the set for a few seconds; a set held longer (a second window) is told
        // once, so that the empty screen explains itself.
        const std::uint32_t now = clock_.now();
        if (!inUseSince_) inUseSince_ = now;
        if (!inUseTold_ && now - *inUseSince_ >= kInUseTellMs) {
            inUseTold_ = true;
            window_.messageBox(tr("The pedal set is in use by another program (%1).\nThe window connects to it once it is free.",
                                  heldBy),
                               tr(kTitle), MessageIcon::None);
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
        window_.messageBox(tr("ERROR: The pedal set was found but cannot be opened (permission denied).\n%1.", help),
                           tr(kTitle), MessageIcon::Error);
    }
    if (c.result == PedalSession::Connected::NoFactoryCalibration) {
        char code[8];
        std::snprintf(code, sizeof code, "%.2X", c.manufacturing);
        window_.messageBox(tr("ERROR: The device has no factory calibration written!\nManufacturing Byte Code=0x%1", code),
                           tr(kTitle), MessageIcon::Error);
    } else if (c.result == PedalSession::Connected::Yes) {
        connected_ = true;
    }
    editor_.connected(connected_);

    appliedAt_ = 0;
    hooks_.attempted();
    window_.invalidate();
    connectTime_ = static_cast<std::int32_t>(clock_.now());
    if (connected_) window_.setTimer(kSettingsTimer, kSettingsMs);
    // A set another process holds is tried again until it is free.
    if (c.result == PedalSession::Connected::Refused) window_.setTimer(kConnectTimer, kInUseRetryMs);
}

bool SetConnection::maySetBeWritten() {
    if (lockProblem_.empty()) return true;
    window_.messageBox(lockProblem_, tr(kTitle), MessageIcon::Error);
    return false;
}

void SetConnection::readSettings() {
    if (!session_.found()) return;
    session_.readSettings();
    setName_ = zentrove::setName(session_);
    takeSettings();
    hooks_.settingsRead();
}

void SetConnection::takeSettings() {
    shownFrom_ = session_.inUse();
    // Drag and keys stay within what this set can hold.
    const CalibrationBlock block = session_.block();
    const SetLimits limits = session_.limits();
    editor_.takeFromSet(session_.settings().derived.deadZones, [block, limits](const DeadZones& deadZones, DeadZone z) {
        return largestAllowed(block, deadZones, z, limits);
    });
}

bool SetConnection::editsNotApplied() const {
    const CalibrationSettings& s = editor_.settings();
    if (!connected_ || !s.settingsChanged) return false;
    return s.values.deadZones != session_.settings().derived.deadZones ||
           (s.brakeForceEdited && s.values.brakeForce != session_.live().brakeForce);
}

}  // namespace zentrove

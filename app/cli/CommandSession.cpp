#include "app/cli/CommandSession.h"

#include <cstdio>

#include "app/files/Backups.h"
#include "platform/Messages.h"
#include "platform/Printable.h"
#include "platform/SystemHelp.h"

namespace zentrove {
namespace {

// The set's own lock, refused: who holds it, or why it cannot be taken.
std::string lockRefusal(const HidResult& lock) {
    // TRANSLATORS: %1 is who holds the set ("pid 4242, zentrove").
    if (lock.error() == EWOULDBLOCK) return tr("the set is in use (%1)", lock.reason());
    // TRANSLATORS: %1 is the system's reason.
    return tr("the set's lock cannot be taken (%1)", lock.reason());
}

}  // namespace

bool CommandSession::open(const std::string& who, SetLock::Access access, std::string& error) {
    const PedalSession::ConnectOutcome o = s_.connect({c_.lockDir, who, access, /*folderRequired=*/true});
    const std::string refusal = o.userLockInUse ? tr("the set is in use (%1)", o.userLockRefusal) : o.userLockRefusal;
    const std::string& path = s_.device().path;
    switch (o.result) {
        case PedalSession::Connected::NotFound:
            // TRANSLATORS: %1 is the set's USB ids (1209:0001).
            error = tr("no pedal set %1 found; `zentrove list` shows what is attached", usbIds(c_.identity));
            return false;
        case PedalSession::Connected::Refused:
            error = !refusal.empty() ? refusal : lockRefusal(o.lock);
            return false;
        case PedalSession::Connected::NotOpened:
            // TRANSLATORS: %1 is the set's device node, %2 says what gives the permission.
            error = o.permissionDenied ? tr("no permission to open %1: %2", printable(path), permissionHelp())
                                       // TRANSLATORS: %1 is the set's device node.
                                       : tr("cannot open %1", printable(path));
            return false;
        case PedalSession::Connected::NoFactoryCalibration:
            if (!o.transport) {
                error = transportProblem(o.transport);
            } else {
                char byte[8];
                std::snprintf(byte, sizeof byte, "0x%02X", o.manufacturing);
                // TRANSLATORS: %1 is a byte of the set's memory in hex (0x00).
                error = tr("the set has no factory calibration written (manufacturing byte %1)", byte);
            }
            return false;
        case PedalSession::Connected::Yes: break;
    }
    HidResult transport = o.transport;
    if (transport) transport = s_.readSettings();
    if (!transport) {
        error = transportProblem(transport);
        return false;
    }
    return true;
}

void CommandSession::close(bool tell) {
    if (closed_) return;
    closed_ = true;
    if (const HidResult r = s_.close(); !r && tell)
        // TRANSLATORS: %1 says what failed in the talk with the set.
        c_.err << "zentrove: " << tr("the session could not be closed: %1", transportProblem(r)) << "\n";
}

std::string commandWrite(CommandContext& c, CommandSession& s, SetWriteRequest r,
                         const std::function<std::string(const NotHeld&)>& notHeld) {
    r.basis = s->inUse();
    r.backUp = [&](std::string& error) {
        if (c.stateHome.empty()) error = tr("there is no folder to keep backups in");
        else if (saveBackup(backupFolder(c.stateHome, setName(s.session())), backupOf(*s), error)) return true;
        if (c.withoutBackup)
            // TRANSLATORS: %1 says why the backup could not be saved.
            c.err << "zentrove: " << tr("no backup could be saved (%1); written without one as --no-backup asks", printable(error))
                  << "\n";
        // TRANSLATORS: %1 says why the backup could not be saved.
        error = tr("no backup could be saved (%1); nothing written (--no-backup writes without one)", error);
        return false;
    };
    r.withoutBackup = c.withoutBackup;
    if (c.keepWritten) r.keep = c.keepWritten;
    const SetWriteOutcome o = writeToSet(s.session(), r);
    switch (o.stopped) {
        case SetWriteOutcome::Stopped::No: break;
        // TRANSLATORS: %1 says what failed in the talk with the set.
        case SetWriteOutcome::Stopped::NotRead: return tr("%1; nothing written", transportProblem(o.readFailure));
        case SetWriteOutcome::Stopped::Changed: return tr("another program changed the set's settings meanwhile; nothing written");
        case SetWriteOutcome::Stopped::NotHeld: return notHeld ? notHeld(*o.notHeld) : tr("a value the set cannot hold; nothing written");
        case SetWriteOutcome::Stopped::NoBackup: return o.why;
    }
    if (r.kind == SetWriteRequest::Kind::Factory) {
        if (!o.returned.switched)
            // TRANSLATORS: %1 says what failed in the talk with the set, after it was told to go back
            // to its factory calibration.
            return !o.returned.transport ? tr("%1; the return is not confirmed", transportProblem(o.returned.transport))
                                         : tr("the calibration id was not switched to factory settings");
    } else {
        // TRANSLATORS: %1 says what failed in the talk with the set, during the write.
        if (!o.applied.transport) return tr("%1; the write is not confirmed", transportProblem(o.applied.transport));
        switch (o.applied.result) {
            case PedalSession::Applied::Done: break;
            case PedalSession::Applied::NotVerified: return tr("verification failed: the set holds another block than written");
            case PedalSession::Applied::NotSwitched: return tr("the calibration id was not switched to the user setting");
            case PedalSession::Applied::NoEcho: return tr("no echo: the set did not confirm the settings");
        }
    }
    // TRANSLATORS: %1 says what else failed to keep what was written ("the demo set's memory
    // could not be saved (...)").
    if (!o.keptElsewhere) return tr("the set was written, but %1", o.why);
    s.close();
    return "";
}

}  // namespace zentrove

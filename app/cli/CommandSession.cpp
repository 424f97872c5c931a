#include "app/cli/CommandSession.h"

#include <cstdio>

#include "app/files/Backups.h"
#include "platform/Printable.h"
#include "platform/SystemHelp.h"

namespace zentrove {
namespace {

// The set's own lock, refused: who holds it, or why it cannot be taken.
std::string lockRefusal(const HidResult& lock) {
    if (lock.error() == EWOULDBLOCK) return "the set is in use (" + lock.reason() + ")";
    return "the set's lock cannot be taken (" + lock.reason() + ")";
}

}  // namespace

bool CommandSession::open(const std::string& who, SetLock::Access access, std::string& error) {
    const PedalSession::ConnectOutcome o = s_.connect({c_.lockDir, who, access, /*folderRequired=*/true});
    const std::string refusal =
        o.userLockInUse ? "the set is in use (" + o.userLockRefusal + ")" : o.userLockRefusal;
    const std::string& path = s_.device().path;
    switch (o.result) {
        case PedalSession::Connected::NotFound:
            error = "no pedal set " + usbIds(c_.identity) + " found; `zentrove list` shows what is attached";
            return false;
        case PedalSession::Connected::Refused:
            error = !refusal.empty() ? refusal : lockRefusal(o.lock);
            return false;
        case PedalSession::Connected::NotOpened:
            error = o.permissionDenied ? "no permission to open " + printable(path) + ": " + permissionHelp()
                                       : "cannot open " + printable(path);
            return false;
        case PedalSession::Connected::NoFactoryCalibration:
            if (!o.transport) {
                error = transportProblem(o.transport);
            } else {
                char text[96];
                std::snprintf(text, sizeof text,
                              "the set has no factory calibration written (manufacturing byte 0x%02X)",
                              o.manufacturing);
                error = text;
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
        c_.err << "zentrove: the session could not be closed: " << transportProblem(r) << "\n";
}

std::string commandWrite(CommandContext& c, CommandSession& s, SetWriteRequest r,
                         const std::function<std::string(const NotHeld&)>& notHeld) {
    r.basis = s->inUse();
    r.backUp = [&](std::string& error) {
        if (c.stateHome.empty()) error = "there is no folder to keep backups in";
        else if (saveBackup(backupFolder(c.stateHome, setName(s.session())), backupOf(*s), error)) return true;
        if (c.withoutBackup)
            c.err << "zentrove: no backup could be saved (" << printable(error) << "); written without one as --no-backup asks\n";
        error = "no backup could be saved (" + error + "); nothing written (--no-backup writes without one)";
        return false;
    };
    r.withoutBackup = c.withoutBackup;
    if (c.keepWritten) r.keep = c.keepWritten;
    const SetWriteOutcome o = writeToSet(s.session(), r);
    switch (o.stopped) {
        case SetWriteOutcome::Stopped::No: break;
        case SetWriteOutcome::Stopped::NotRead: return transportProblem(o.readFailure) + "; nothing written";
        case SetWriteOutcome::Stopped::Changed: return "another program changed the set's settings meanwhile; nothing written";
        case SetWriteOutcome::Stopped::NotHeld: return notHeld ? notHeld(*o.notHeld) : "a value the set cannot hold; nothing written";
        case SetWriteOutcome::Stopped::NoBackup: return o.why;
    }
    if (r.kind == SetWriteRequest::Kind::Factory) {
        if (!o.returned.switched)
            return !o.returned.transport ? transportProblem(o.returned.transport) + "; the return is not confirmed"
                                         : "the calibration id was not switched to factory settings";
    } else {
        if (!o.applied.transport) return transportProblem(o.applied.transport) + "; the write is not confirmed";
        switch (o.applied.result) {
            case PedalSession::Applied::Done: break;
            case PedalSession::Applied::NotVerified: return "verification failed: the set holds another block than written";
            case PedalSession::Applied::NotSwitched: return "the calibration id was not switched to the user setting";
            case PedalSession::Applied::NoEcho: return "no echo: the set did not confirm the settings";
        }
    }
    if (!o.keptElsewhere) return "the set was written, but " + o.why;
    s.close();
    return "";
}

}  // namespace zentrove

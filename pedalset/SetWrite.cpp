#include "pedalset/SetWrite.h"

#include "pedalset/Apply.h"
#include "pedalset/SettingsRead.h"
#include "platform/Messages.h"

namespace zentrove {

bool SetWriteOutcome::done(SetWriteRequest::Kind kind) const {
    if (stopped != Stopped::No || !keptElsewhere) return false;
    if (kind == SetWriteRequest::Kind::Factory) return returned.switched;
    return applied.result == PedalSession::Applied::Done && applied.transport;
}

SetWriteOutcome writeToSet(PedalSession& session, const SetWriteRequest& r) {
    SetWriteOutcome out;
    if (const HidResult read = session.readSettings(); !read) {
        out.stopped = SetWriteOutcome::Stopped::NotRead;
        out.readFailure = read;
        return out;
    }
    if (session.inUse() != r.basis) {
        out.stopped = SetWriteOutcome::Stopped::Changed;
        return out;
    }
    const SetLimits limits = session.limits();
    // Nothing is written that would read back as other values than those asked for.
    if (r.kind == SetWriteRequest::Kind::Settings) {
        out.notHeld = firstNotHeld(session.block(), r.settings, limits);
        if (out.notHeld) {
            out.stopped = SetWriteOutcome::Stopped::NotHeld;
            return out;
        }
    }
    // TRANSLATORS: why no backup was saved before a write, shown in brackets after "No backup of
    // what the pedal set runs on could be saved".
    std::string why = tr("no backup was asked for");
    if (const bool backedUp = r.backUp && r.backUp(why); !backedUp && !r.withoutBackup) {
        out.stopped = SetWriteOutcome::Stopped::NoBackup;
        out.why = why;
        return out;
    }
    if (r.kind == SetWriteRequest::Kind::Factory) {
        out.returned = session.returnToFactory();
    } else {
        // The echo carries the latest input report.
        session.waitForReport();
        CalibrationBlock block = r.block;
        DeadZones deadZones = r.settings.deadZones;
        if (r.kind == SetWriteRequest::Kind::Settings) {
            // The user block from the values asked for; untouched bytes go back as they were.
            block = session.block();
            rebuildCalibrationBlock(block, r.settings, limits.axisMin, limits.axisMax, limits.factoryBrakeScale);
        } else {
            deadZones = deriveSettings(block, limits.factoryBrakeScale).deadZones;
        }
        out.applied = session.apply(block, deadZones, r.switched);
    }
    if (r.keep && out.done(r.kind)) out.keptElsewhere = r.keep(out.why);
    return out;
}

}  // namespace zentrove

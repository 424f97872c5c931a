#pragma once
// The one write to the set, whoever asks for it (the window's Apply and Reset to Factory, the
// commands import, restore and reset): the set read again and found as the request was made
// from, the values checked against what the set can hold, the backup, the user block rebuilt,
// the apply (write, verify, switch, echo) or the return to the factory calibration, and what
// else must keep the write. It shows nothing: the outcome says where it stopped, and each front
// end tells it in its own way. The caller holds the set's lock for writing (PedalSession::connect).
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "pedalset/CalibrationBlock.h"
#include "pedalset/DeadZoneRule.h"
#include "pedalset/DeadZones.h"
#include "pedalset/PedalSession.h"

namespace zentrove {

struct SetWriteRequest {
    enum class Kind {
        Settings,  // `settings` into the user block in use
        Block,     // `block` as it is (a backup's), with the echo of its own dead zones
        Factory,   // back to the factory calibration
    };
    Kind kind = Kind::Settings;
    PedalSettings settings{};
    CalibrationBlock block{};
    // What the set ran on when the request was made: if it runs on anything else now, another
    // program wrote to it meanwhile and nothing is written.
    PedalSession::InUse basis = {};

    // The backup of what the set runs on, before anything is written; false and why. No write
    // goes without a backup (none given counts as failed) unless the user said so:
    // `withoutBackup`, after which a backup that fails does not stop the write.
    std::function<bool(std::string& error)> backUp = {};
    bool withoutBackup = false;
    // Once the set runs on the new block, before the echo.
    std::function<void()> switched = {};
    // After a confirmed write: what else must keep it (the demo set's memory); false and why.
    std::function<bool(std::string& error)> keep = {};
};

struct SetWriteOutcome {
    enum class Stopped {
        No,          // the write ran: see applied or returned
        NotRead,     // the set could not be read again (readFailure); nothing written
        Changed,     // another program wrote to it meanwhile; nothing written
        NotHeld,     // a value the set cannot hold (notHeld); nothing written
        NoBackup,    // the backup failed (why); nothing written
    };
    Stopped stopped = Stopped::No;
    HidResult readFailure = HidResult::ok();
    std::optional<NotHeld> notHeld;
    std::string why;
    PedalSession::ApplyOutcome applied;     // Settings and Block
    PedalSession::FactoryOutcome returned;  // Factory
    // The write was confirmed but what must keep it did not (why).
    bool keptElsewhere = true;

    // Every step confirmed.
    bool done(SetWriteRequest::Kind kind) const;
};

SetWriteOutcome writeToSet(PedalSession& session, const SetWriteRequest& request);

}  // namespace zentrove

#pragma once
// A command's connection to the set and its one write: the session the window drives, opened
// with the user's lock and read as the window reads it, written through the one write to the
// set (pedalset/SetWrite.h) with a backup first, and closed as the window closes.
#include <functional>
#include <string>

#include "app/cli/Commands.h"
#include "pedalset/DeadZoneRule.h"
#include "pedalset/PedalSession.h"
#include "pedalset/SetWrite.h"
#include "platform/SetLock.h"

namespace zentrove {

class CommandSession {
public:
    explicit CommandSession(CommandContext& c) : c_(c), s_({c.hid, c.clock, c.identity, c.traffic, nullptr, {}}) {}
    // A command that failed closes without telling a failure of the close too.
    ~CommandSession() { close(false); }
    CommandSession(const CommandSession&) = delete;
    CommandSession& operator=(const CommandSession&) = delete;

    // `who` names the command in the set's lock; readers share it, a writer holds it alone.
    // False and the line that says why when the set cannot be had or read.
    bool open(const std::string& who, SetLock::Access access, std::string& error);
    // The closing command, once; a failure is told on stderr when `tell` (what was done stays done).
    void close(bool tell = true);

    PedalSession* operator->() { return &s_; }
    PedalSession& session() { return s_; }
    const PedalSession& operator*() const { return s_; }

private:
    CommandContext& c_;
    PedalSession s_;
    bool closed_ = false;
};

// A command's write, from what the session read at its open: a backup first (none, none
// written), the demo set's memory kept after; then the close. Empty when done, else the line
// that says what failed; what the set did not confirm is never told as done. `notHeld` tells a
// value the set cannot hold.
std::string commandWrite(CommandContext& c, CommandSession& s, SetWriteRequest r,
                         const std::function<std::string(const NotHeld&)>& notHeld = {});

}  // namespace zentrove

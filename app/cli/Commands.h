#pragma once
// The commands of `zentrove COMMAND`: they drive the same session with the set as the window
// (pedalset/PedalSession.h: connect, settings read, apply, return to factory, close), back up
// before every write, and hold the set's lock while they talk to it (app/cli/CommandSession.h).
//
//   list                 every game controller, whether it is the supported set, whether it
//                        can be opened and why not (without opening anything)
//   info [--json]        identity, firmware, serial, calibration in use, dead zones, brake
//                        force, live positions
//   export FILE          the settings as a settings file (app/files/SettingsFile.h)
//   import FILE [--force]  writes a settings file with the window's Apply sequence
//   backups [SERIAL]     the automatic backups of a set: the one named, the only one that has
//                        backups, or the attached one
//   restore FILE [--force] writes a backup back
//   reset                the factory calibration, as the window's button
//   profile apply NAME [--restore] -- COMMAND  the profile applied (not written when the set
//                        holds it already), then COMMAND run to its end without the set's lock
//
// Readers (info, export, backups) share the set's lock; writers hold it alone; list takes none.
// Exit status: 0 done, 1 failed (one line on stderr says what; with --json also failureJson on
// stdout), 2 wrong usage (main).
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/CommandLine.h"
#include "app/files/SettingsFile.h"
#include "pedalset/FeatureReport.h"
#include "platform/Clock.h"
#include "platform/DebugSink.h"
#include "platform/HidDevice.h"

namespace zentrove {

struct CommandContext {
    HidBackend& hid;
    Clock& clock;
    std::string stateHome;  // backups: <stateHome>/zentrove/backups/<serial>/
    std::string lockDir;    // the sets' lock files
    std::ostream& out;
    std::ostream& err;
    std::uint32_t identity = SUPPORTED_VIDPID;  // the supported set's USB ids
    // After a write the set verified, before it is reported done: what else must keep it (the
    // demo set's memory file); false and a reason fail the command.
    std::function<bool(std::string& error)> keepWritten;
    // Every feature transfer, as hex (ZENTROVE_TRACE); none when null.
    DebugSink* traffic = nullptr;
    // Where a simulated set keeps what was written (the demo set's memory file): said after a
    // write instead of asking to unplug the set, which a real set needs to keep it.
    std::string keptIn = {};
    // Profiles: <configHome>/zentrove/profiles/; none when empty.
    std::string configHome = {};
    // The user said to write even when no backup can be saved (--no-backup, which runCommand takes).
    bool withoutBackup = false;
    // Runs the command of `profile apply NAME -- COMMAND` to its end: its exit status, or 127
    // and why it could not be started. None: runProgram (platform/RunProgram.h).
    std::function<int(const std::vector<std::string>& argv, std::string& error)> runProgram = {};
    // Failures are also told as failureJson on `out` (runCommand sets it from --json).
    bool json = false;
};

int runCommand(const CommandLine& command, CommandContext& context);

// A failure as machine output: {"error": message, "status": status} and a line end.
std::string failureJson(const std::string& message, int status);

}  // namespace zentrove

#pragma once
// The program's command line: the window (no command) or one of the commands of Commands.h,
// and the options --demo, --scale N, --json, --force, --no-backup, --restore, --fix-session, --print-hwdb,
// --help, --version.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zentrove {

struct CommandLine {
    enum class Action { Run, Command, Help, Version, Error };
    Action action = Action::Run;
    bool demo = false;
    int scale = 0;      // 1..8 from --scale; 0: not given
    std::uint32_t device = 0;  // the set's USB ids from --device (vendor low, product high); 0: not given
    std::string command;                // for Action::Command: list, info, export, ...
    std::vector<std::string> operands;  // its FILE
    // profile apply NAME -- COMMAND [ARGS...]: the command run once the profile is applied.
    std::vector<std::string> program;
    bool json = false;                  // list, info, backups, profiles, doctor --json; for an
                                        // Action::Error: whether --json was asked for
    bool force = false;                 // import / restore --force
    bool noBackup = false;              // a write without the backup before it, when none can be saved
    bool restore = false;               // profile apply NAME --restore -- COMMAND
    bool fixSession = false;            // doctor --fix-session
    bool printHwdb = false;             // doctor --print-hwdb
    std::string error;  // what is wrong, for Action::Error
};

CommandLine parseCommandLine(const std::vector<std::string>& args);
// A window scale from its text ("2"): 1..8, or 0 when it is none.
int parseScale(const std::string& text);
// USB ids "VID:PID" (four hex digits each) as a product identity, or 0 and `why` when they are
// none: a sentence about `name`, the option or setting the text was given to.
std::uint32_t parseDevice(const std::string& text, std::string* why = nullptr, const std::string& name = "--device");
// The set's ids from the config file <configHome>/zentrove/config, a line "device = VID:PID"
// ('#' starts a comment); 0 when there is none. `problems` gets a line for everything in the
// file that is not used (unreadable, unknown names, a bad device line).
std::uint32_t configuredDevice(const std::string& configHome, std::vector<std::string>& problems);
// The text of a file that begins with UTF-16's byte-order mark (Notepad's "Unicode"), as UTF-8.
std::string utf8FromUtf16(std::string_view bytes);
std::string usageText();

}  // namespace zentrove

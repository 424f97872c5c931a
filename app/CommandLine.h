#pragma once
// The program's command line: the window (no command) or one of the commands of Commands.h,
// and the options --demo, --scale N, --json, --force, --help, --version.
#include <string>
#include <vector>

namespace zentrove {

struct CommandLine {
    enum class Action { Run, Command, Help, Version, Error };
    Action action = Action::Run;
    bool demo = false;
    int scale = 0;      // 1..8 from --scale; 0: not given
    std::string command;                // for Action::Command: list, info, export, ...
    std::vector<std::string> operands;  // its FILE
    bool json = false;                  // info --json
    bool force = false;                 // import / restore --force
    std::string error;  // what is wrong, for Action::Error
};

CommandLine parseCommandLine(const std::vector<std::string>& args);
// A window scale from its text ("2"): 1..8, or 0 when it is none.
int parseScale(const std::string& text);
std::string usageText();

}  // namespace zentrove

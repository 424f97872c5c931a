#pragma once
// The program's few options: --demo, --scale N, --help, --version.
#include <string>
#include <vector>

namespace zentrove {

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    bool demo = false;
    int scale = 0;      // 1..8 from --scale; 0: not given
    std::string error;  // the offending argument, for Action::Error
};

CommandLine parseCommandLine(const std::vector<std::string>& args);
// A window scale from its text ("2"): 1..8, or 0 when it is none.
int parseScale(const std::string& text);
std::string usageText();

}  // namespace zentrove

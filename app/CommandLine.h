#pragma once
// The program's few options: --demo, --help, --version.
#include <string>
#include <vector>

namespace zentrove {

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    bool demo = false;
    std::string error;  // the offending argument, for Action::Error
};

CommandLine parseCommandLine(const std::vector<std::string>& args);
std::string usageText();

}  // namespace zentrove

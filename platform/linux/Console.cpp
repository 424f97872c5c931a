#include "platform/Console.h"

#include <csignal>

namespace zentrove {

void setUpProcess() { std::signal(SIGXFSZ, SIG_IGN); }  // the standard streams are the terminal's

std::vector<std::string> programArguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

}  // namespace zentrove

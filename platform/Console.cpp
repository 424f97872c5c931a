#include "platform/Console.h"

namespace zentrove {

void attachParentConsole() {}  // the standard streams are the terminal's

std::vector<std::string> programArguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

}  // namespace zentrove

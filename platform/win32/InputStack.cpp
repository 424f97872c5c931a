#include "platform/InputStack.h"

namespace zentrove {

// Windows has no kernel input layer between the set and the games: they open it through HID.
std::unique_ptr<InputStack> makeSystemInputStack() { return nullptr; }

}  // namespace zentrove

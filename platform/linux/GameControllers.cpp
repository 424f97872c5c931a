#include "platform/GameControllers.h"

namespace zentrove {

// Linux games read the kernel's input devices; the doctor looks at those (InputStack).
std::unique_ptr<GameControllerApi> makeSystemGameControllerApi() { return nullptr; }

}  // namespace zentrove

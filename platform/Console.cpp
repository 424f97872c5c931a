#include "platform/Console.h"

namespace zentrove {

void attachParentConsole() {}  // the standard streams are the terminal's

}  // namespace zentrove

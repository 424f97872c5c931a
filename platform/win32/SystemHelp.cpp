#include "platform/SystemHelp.h"

namespace zentrove {

// Windows opens a HID device for one program at a time when another holds it exclusively.
const char* permissionHelp() { return "close the program that holds the set, then try again"; }
const char* controllersKind() { return "HID devices"; }
const char* usbIdsSource() { return "as the Device Manager shows them under Hardware Ids"; }

}  // namespace zentrove

/*
 * Supplies the Linux wording for shared help texts: the udev rule to install, hidraw devices and
 * lsusb.
 */
#include "platform/SystemHelp.h"

namespace zentrove {

const char* permissionHelp() {
    return "install the udev rule 69-zentrove.rules (scripts/install, see README), then unplug and plug the set in "
           "again";
}
const char* controllersKind() { return "hidraw devices"; }
const char* usbIdsSource() { return "as lsusb shows them"; }

}  // namespace zentrove

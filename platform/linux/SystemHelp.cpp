#include "platform/SystemHelp.h"

#include "platform/Messages.h"

namespace zentrove {

const char* permissionHelp() {
    // TRANSLATORS: what to do when the pedal set cannot be opened for want of permission; one
    // sentence without its capital letter and full stop, which the program adds where it stands
    // alone, or put after "no permission: ". 69-zentrove.rules, scripts/install and README are names.
    return tr("install the udev rule 69-zentrove.rules (scripts/install, see README), then unplug and plug the set in "
              "again");
}
// TRANSLATORS: where the program looks for game controllers, in the help text's sentence "Without
// options the program looks for the real pedal set among the attached game controllers (%1)."
const char* controllersKind() { return tr("hidraw devices"); }
// TRANSLATORS: where the user reads a pedal set's USB ids, in brackets after "wants the set's USB ids
// as VID:PID, four hex digits each"; lsusb is a command's name.
const char* usbIdsSource() { return tr("as lsusb shows them"); }

}  // namespace zentrove

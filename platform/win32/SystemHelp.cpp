#include "platform/SystemHelp.h"

#include "platform/Messages.h"

namespace zentrove {

// Windows opens a HID device for one program at a time when another holds it exclusively.
const char* permissionHelp() {
    // TRANSLATORS: what to do when the pedal set cannot be opened; one sentence without its capital
    // letter and full stop, which the program adds where it stands alone, or put after "no
    // permission: ".
    return tr("close the program that holds the set, then try again");
}
// TRANSLATORS: where the program looks for game controllers, in the help text's sentence "Without
// options the program looks for the real pedal set among the attached game controllers (%1)."
const char* controllersKind() { return tr("HID devices"); }
// TRANSLATORS: where the user reads a pedal set's USB ids, in brackets after "wants the set's USB ids
// as VID:PID, four hex digits each"; Device Manager and Hardware Ids as Windows names them.
const char* usbIdsSource() { return tr("as the Device Manager shows them under Hardware Ids"); }

}  // namespace zentrove

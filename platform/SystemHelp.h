#pragma once
// What to do about the system's part of a problem, in the system's own terms: udev rules on
// Linux, the program that holds the set on Windows.
namespace zentrove {

// The set was found but cannot be opened for want of permission: the fix, one sentence without
// its capital letter and full stop ("install the udev rule ...").
const char* permissionHelp();
// Where the game controllers are looked for ("hidraw devices").
const char* controllersKind();
// Where a user reads a set's USB ids ("as lsusb shows them").
const char* usbIdsSource();

}  // namespace zentrove

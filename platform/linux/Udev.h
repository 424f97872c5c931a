#pragma once
// The walk over udev's device list that the hidraw backend and the input stack share, and the
// ids of a HID device as udev gives them.
#include <libudev.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace zentrove::udevlist {

// The product identity (vendor | product << 16) in a HID device's HID_ID ("0003:0000046D:0000C283");
// nothing for a value that is missing or not of that form.
inline bool hidIdentity(udev_device* hid, std::uint32_t& identity) {
    const char* id = udev_device_get_property_value(hid, "HID_ID");
    unsigned bus = 0, vendor = 0, product = 0;
    if (id == nullptr || std::sscanf(id, "%x:%x:%x", &bus, &vendor, &product) != 3) return false;
    identity = (vendor & 0xFFFFu) | ((product & 0xFFFFu) << 16);
    return true;
}

// Calls each(device) for every device of `subsystem`, or only for those below `parent` (the
// parent itself left out). Each device is released after its call.
template <typename Each>
void forEachDevice(udev* u, const char* subsystem, udev_device* parent, Each each) {
    udev_enumerate* en = udev_enumerate_new(u);
    if (en == nullptr) return;
    udev_enumerate_add_match_subsystem(en, subsystem);
    if (parent != nullptr) udev_enumerate_add_match_parent(en, parent);
    udev_enumerate_scan_devices(en);
    for (udev_list_entry* e = udev_enumerate_get_list_entry(en); e != nullptr; e = udev_list_entry_get_next(e)) {
        udev_device* d = udev_device_new_from_syspath(u, udev_list_entry_get_name(e));
        if (d == nullptr) continue;
        if (parent == nullptr || std::strcmp(udev_device_get_syspath(d), udev_device_get_syspath(parent)) != 0) each(d);
        udev_device_unref(d);
    }
    udev_enumerate_unref(en);
}

}  // namespace zentrove::udevlist

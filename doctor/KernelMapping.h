#pragma once
// What the kernel's generic HID input driver (hid-input) makes of a report descriptor: which
// usage of the input reports becomes which event code, the range, fuzz and flat it gives each
// absolute axis, and the usages it drops. A model of drivers/hid/hid-input.c
// (hidinput_configure_usage) for the pages a game controller uses; keyboard and consumer keys
// are counted as keys without their exact codes.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "doctor/InputCaps.h"

namespace zentrove {

struct MappedAxis {
    int code = 0;
    std::uint32_t usage = 0;  // page << 16 | id
    std::int32_t minimum = 0, maximum = 0, fuzz = 0, flat = 0;
    // Where its value lies: the input report's id, and the first bit and the bits of the value in
    // the report's data (after the id byte of a numbered report).
    std::uint32_t reportId = 0, bit = 0, bits = 0;
};

struct DroppedUsage {
    std::uint32_t usage = 0;
    std::string why;
};

struct KernelMapping {
    bool inputDevice = false;  // hid-input makes an input device of it
    std::string noDevice;      // why not, when it does not
    std::vector<MappedAxis> axes;       // by code
    InputCaps caps;
    std::vector<DroppedUsage> dropped;  // data usages of controller pages that reach no game

    const MappedAxis* axis(int code) const;
};

KernelMapping predictKernelMapping(std::span<const std::uint8_t> descriptor);

// "Simulation Clutch (0x02:0xc6)", "Generic Desktop X (0x01:0x30)", "page 0xff00 usage 0x01".
std::string usageName(std::uint32_t usage);

}  // namespace zentrove

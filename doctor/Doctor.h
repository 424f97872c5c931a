#pragma once
// "Will my games see the pedals?": what the kernel, udev and joydev made of the set, judged
// finding by finding with what it means for games and how to fix it, the per-plug fix
// (--fix-session) and the hwdb entry that fixes it for good.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/InputStack.h"

namespace zentrove {

struct Finding {
    enum class Status { Ok, Fix, Note };
    std::string topic;  // set, mapping, dropped, nodes, class, access, deadzone, js, rule, hwdb, wine;
                        // (Windows) set, access, controller, axes, deadzone
    Status status = Status::Note;
    std::string text;         // what was found
    std::string consequence;  // what it means for games
    std::string fix;          // what to do about it
};

struct DoctorReport {
    std::uint32_t identity = 0;
    std::vector<Finding> findings;
    bool somethingToFix() const;
};

// Where the hwdb files are looked for: under `root` (empty: the system's own).
struct DoctorPlaces {
    std::string root;
};

DoctorReport examine(InputStack& stack, std::uint32_t identity, const DoctorPlaces& places = {});

// fuzz = flat = 0 on the set's pedal axes of every event node (minimum, maximum and resolution
// kept) and the joystick correction of those axes without a dead band. One line per change or
// failure in `lines`; false when something could not be set. With `change` false, only whether
// each node can be opened as the fix opens it: nothing is read or written.
bool fixSession(InputStack& stack, std::uint32_t identity, std::vector<std::string>& lines, bool change = true);

// The hwdb entry that makes the set a joystick, not an accelerometer, with fuzz and flat 0 on
// every axis code such a set may have; it matches the set's ids with no buttons or relative axes.
std::string hwdbEntry(std::uint32_t identity);
// The name the entry for `identity` is installed under, in /etc/udev/hwdb.d or
// <prefix>/lib/udev/hwdb.d: 61-zentrove.hwdb for the built-in ids (the package's), else
// 61-zentrove-VVVV-PPPP.hwdb (scripts/install --device), beside that of the built-in ids.
std::string hwdbFileName(std::uint32_t identity);

// A share of the travel as the doctor writes it: at most two decimals, no trailing zeros ("12.5").
std::string percent(double v);

// joydev's correction of an axis of this range without a dead band: the whole travel maps
// linearly onto -32767..32767.
JsCorrection bandlessCorrection(std::int32_t minimum, std::int32_t maximum);
// The span joydev reads as the middle, in percent of the travel: [from, to]; empty when there is
// none.
struct Band {
    double from = 0, to = 0;
    bool empty() const { return to <= from; }
};
Band deadBand(const JsCorrection& correction, std::int32_t minimum, std::int32_t maximum);

}  // namespace zentrove

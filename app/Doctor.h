#pragma once
// `zentrove doctor [--json] [--fix-session | --print-hwdb]`: whether games will see the set
// (doctor/Doctor.h on Linux, doctor/ControllerDoctor.h on Windows), as lines or JSON. Exit
// status: 0 nothing to fix, 1 something to fix (or a fix that could not be made), 2 wrong usage.
#include <cstdint>
#include <ostream>

#include "app/cli/CommandLine.h"
#include "doctor/Doctor.h"
#include "platform/GameControllers.h"
#include "platform/HidDevice.h"

namespace zentrove {

// What games read the set through: Linux's input stack, or the HID stack and the
// game-controller API (Windows). Null what the system does not have.
struct DoctorSystem {
    InputStack* inputs = nullptr;
    HidBackend* hid = nullptr;
    GameControllerApi* controllers = nullptr;
};

// The doctor's examination on the system's stack; false where there is none to examine.
bool examineSystem(std::uint32_t identity, const DoctorSystem& system, DoctorReport& report, const DoctorPlaces& places = {});

int runDoctor(const CommandLine& command, std::uint32_t identity, const DoctorSystem& system, std::ostream& out,
              std::ostream& err, const DoctorPlaces& places = {});

}  // namespace zentrove

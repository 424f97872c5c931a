#pragma once
// `zentrove doctor [--json] [--fix-session | --print-hwdb]`: whether games will see the set
// (doctor/Doctor.h), as lines or JSON. Exit status: 0 nothing to fix, 1 something to fix (or a
// fix that could not be made), 2 wrong usage.
#include <cstdint>
#include <ostream>

#include "app/CommandLine.h"
#include "doctor/Doctor.h"

namespace zentrove {

// `stack` null: a system without such an input stack.
int runDoctor(const CommandLine& command, std::uint32_t identity, InputStack* stack, std::ostream& out, std::ostream& err,
              const DoctorPlaces& places = {});

}  // namespace zentrove

#pragma once
// The commands of `zentrove COMMAND`: they talk to the set with the same exchanges the window
// uses (pedalset/Exchanges.h), back up before every write, and hold the set's lock while they
// write.
//
//   list                 every game controller, whether it is the supported set, whether it
//                        can be opened and why not (without opening anything)
//   info [--json]        identity, firmware, serial, calibration in use, dead zones, brake
//                        force, live positions
//   export FILE          the settings as a settings file (below)
//   import FILE [--force]  writes a settings file with the window's Apply sequence
//   backups              the automatic backups of the attached set
//   restore FILE [--force] writes a backup back
//   reset                the factory calibration, as the window's button
//
// Exit status: 0 done, 1 failed (one line on stderr says what), 2 wrong usage (main).
//
// The settings file (JSON): the six dead zones in the window's units, 0..65535 of each pedal's
// travel (65535 = all of it), and the brake force 0..100:
//   {"format": "zentrove-settings", "version": 1, "serial": "19-38-12345-678901-8",
//    "deadZones": {"clutch": {"beginning": 929, "end": 3716}, "brake": {"beginning": 3276},
//                  "gas": {"beginning": 573, "end": 2294}},
//    "brakeForce": 60}
#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "app/CommandLine.h"
#include "pedalset/FeatureReport.h"
#include "platform/Clock.h"
#include "platform/HidDevice.h"

namespace zentrove {

struct CommandContext {
    HidBackend& hid;
    Clock& clock;
    std::string stateHome;  // backups: <stateHome>/zentrove/backups/<serial>/
    std::string lockDir;    // the sets' lock files
    std::ostream& out;
    std::ostream& err;
    std::uint32_t identity = SUPPORTED_VIDPID;  // the supported set's USB ids
};

int runCommand(const CommandLine& command, CommandContext& context);

struct SettingsFile {
    std::string serial;
    std::array<std::int32_t, 6> deadZone{};  // the editor's order: clutch end, beginning, brake end (0), ...
    std::int32_t brakeForce = 0;
    bool operator==(const SettingsFile&) const = default;
};
std::string formatSettingsFile(const SettingsFile& settings);
// Nothing, and a reason naming the field, for text that is not such a file.
std::optional<SettingsFile> parseSettingsFile(std::string_view text, std::string& error);

}  // namespace zentrove

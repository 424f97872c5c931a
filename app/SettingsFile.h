#pragma once
// The settings file (JSON): the six dead zones in the window's units, 0..65535 of each pedal's
// travel (65535 = all of it), and the brake force 0..100:
//   {"format": "zentrove-settings", "version": 1, "serial": "19-38-12345-678901-8",
//    "deadZones": {"clutch": {"beginning": 929, "end": 3716}, "brake": {"beginning": 3276},
//                  "gas": {"beginning": 573, "end": 2294}},
//    "brakeForce": 60}
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrove {

struct SettingsFile {
    std::string serial;
    std::array<std::int32_t, 6> deadZone{};  // the editor's order: clutch end, beginning, brake end (0), ...
    std::int32_t brakeForce = 0;
    bool operator==(const SettingsFile&) const = default;
};
std::string formatSettingsFile(const SettingsFile& settings);
// Nothing, and a reason naming the field, for text that is not such a file. Fields it does not
// know are ignored and named in `warnings`, when given.
std::optional<SettingsFile> parseSettingsFile(std::string_view text, std::string& error,
                                              std::vector<std::string>* warnings = nullptr);
// The settings file's name of an entry of deadZone ("deadZones.clutch.beginning").
std::string settingsField(std::size_t deadZoneIndex);

}  // namespace zentrove

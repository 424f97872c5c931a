#pragma once
// The settings file (JSON): the dead zones the set stores, in the window's units, 0..65535 of each pedal's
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

#include <nlohmann/json_fwd.hpp>

#include "pedalset/DeadZones.h"

namespace zentrove {

struct SettingsFile {
    std::string serial;
    PedalSettings settings{};
    bool operator==(const SettingsFile&) const = default;
};
std::string formatSettingsFile(const SettingsFile& settings);
// Nothing, and a reason naming the field, for text that is not such a file. Fields it does not
// know are ignored and named in `warnings`, when given.
std::optional<SettingsFile> parseSettingsFile(std::string_view text, std::string& error,
                                              std::vector<std::string>* warnings = nullptr);
// The dead zones as the file's "deadZones" object holds them (`zentrove info --json` too).
nlohmann::ordered_json deadZonesJson(const DeadZones& deadZones);
// The settings file's name of a dead zone ("deadZones.clutch.beginning").
std::string settingsField(DeadZone z);
// Settings in a line, the dead zones in percent of each pedal's travel (beginning / end, one
// decimal): "clutch 1.5 / 3.6 %  brake 2.8 %  gas 0.9 / 3.6 %  force 60".
std::string describeSettings(const PedalSettings& settings);
// The same without the force: "clutch 1.5 / 3.6 %  brake 2.8 %  gas 0.9 / 3.6 %".
std::string describeDeadZones(const DeadZones& deadZones);
// The force of such a line: "force 60".
std::string brakeForceText(std::int32_t force);
// A value 0..65535 of a travel in percent, to a tenth ("1.5").
std::string percentText(std::int32_t value);
// The largest settings file read.
constexpr std::size_t kMaxSettingsBytes = 16384;

}  // namespace zentrove

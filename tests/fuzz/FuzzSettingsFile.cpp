// Settings files of any content: parsing never throws or crashes, and a file it accepts is one
// it writes back the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/files/SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentrove;
    std::string error;
    std::vector<std::string> warnings;
    const auto f = parseSettingsFile(std::string_view(reinterpret_cast<const char*>(data), size), error, &warnings);
    if (!f) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    for (const DeadZone z : kAllDeadZones)
        if (f->settings.deadZones[z] < 0 || f->settings.deadZones[z] > 65535) __builtin_trap();
    if (f->settings.brakeForce < 0 || f->settings.brakeForce > 100) __builtin_trap();
    const auto again = parseSettingsFile(formatSettingsFile(*f), error);
    if (!again || !(*again == *f)) __builtin_trap();
    return 0;
}

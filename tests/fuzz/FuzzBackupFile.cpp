// Backup files of any content: parsing never crashes, names what it refuses, and a backup it
// accepts is one it writes back the same; what it accepts holds no control characters to print.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/files/Backups.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentrove;
    std::string error, warning;
    const auto b = parseBackup(std::string_view(reinterpret_cast<const char*>(data), size), error, &warning);
    if (!b) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    for (const std::string* text : {&b->time, &b->serial, &b->firmware})
        for (const char c : *text)
            if (c < 0x20 || c == 0x7F) __builtin_trap();
    const auto again = parseBackup(formatBackup(*b), error, &warning);
    if (!again || !(*again == *b)) __builtin_trap();
    return 0;
}

// Input reports of any length and content, with limits taken from the input too.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pedalset/InputDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::array<std::int32_t, 3> min{}, max{};
    std::uint8_t flags = 0;
    // Twelve bytes of minimums, twelve of maximums and one of flags come first. A shorter input is
    // all report, with limits and flags left 0.
    if (size >= 25) {
        std::memcpy(min.data(), data, 12);
        std::memcpy(max.data(), data + 12, 12);
        flags = data[24];
        data += 25;
        size -= 25;
    }
    std::array<std::uint8_t, 256> last{};
    std::int32_t force = 0, prev = 0;
    std::array<std::int32_t, 3> pos{};
    // Positions start at 0, so a report too short to decode passes the check too.
    zentrove::decodeInputReport(data, size, {last, force, prev, pos, min, max, flags});
    for (int p : pos)
        if (p < 0 || p > 65535) __builtin_trap();
    return 0;
}

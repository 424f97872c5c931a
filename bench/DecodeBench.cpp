// Decoding input reports, as the reader does for each one under the mutex.
#include <benchmark/benchmark.h>

#include <mutex>
#include <vector>

#include "pedalset/InputDecoder.h"

namespace zentrove {

static void BM_DecodeInputReport(benchmark::State& state) {
    std::vector<std::uint8_t> report(64, 0);
    std::array<std::uint8_t, 256> last{};
    std::int32_t force = 0, prev = 0;
    std::array<std::int32_t, 3> pos{};
    const std::array<std::int32_t, 3> min{900, 2992, 700}, max{33900, 40000, 33700};
    std::mutex mutex;
    std::uint16_t raw = 900;
    for (auto _ : state) {
        // A new value each round, so the decoder does not see the same report twice running: 900
        // gives 900 * 7 + 13 = 6313, or 0x18A9, stored low byte first as A9 18.
        raw = static_cast<std::uint16_t>(raw * 7 + 13);
        report[10] = static_cast<std::uint8_t>(raw);
        report[11] = static_cast<std::uint8_t>(raw >> 8);
        // Locked inside the loop, so the time measured includes an uncontended lock and unlock for
        // each report.
        std::lock_guard lock(mutex);
        decodeInputReport(report.data(), report.size(), {last, force, prev, pos, min, max, 0});
        benchmark::DoNotOptimize(pos.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeInputReport);

}  // namespace zentrove

// Composing one full frame of the connected screen, with the system's fonts.
#include <benchmark/benchmark.h>

#include "tools/SampleScreen.h"

namespace zentrove {

static void BM_ComposeConnectedFrame(benchmark::State& state) {
    SampleScreen screen;
    screen.setState("connected");
    for (auto _ : state) {
        screen.positions[0] = (screen.positions[0] + 97) % 65536;
        screen.clock.advance(20);
        benchmark::DoNotOptimize(screen.render().pixels.data());
    }
}
BENCHMARK(BM_ComposeConnectedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace zentrove

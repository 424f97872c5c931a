// Composing frames of the connected screen, with the system's fonts: one whole frame, and the
// frame of pedals that moved (composed only around their bars and numbers).
#include <benchmark/benchmark.h>

#include "tools/SampleScreen.h"

namespace zentrove {

static void BM_ComposeConnectedFrame(benchmark::State& state) {
    SampleScreen screen;
    screen.setState("connected");
    for (auto _ : state) {
        screen.view.renderFrame(screen.in, true);
        benchmark::DoNotOptimize(screen.window.lastFrame().pixels.data());
    }
}
BENCHMARK(BM_ComposeConnectedFrame)->Unit(benchmark::kMicrosecond);

static void BM_ComposeFrameOfMovedPedals(benchmark::State& state) {
    SampleScreen screen;
    screen.setState("connected");
    screen.render();
    for (auto _ : state) {
        // All three pedals a little further, as the demo's move between two frames.
        for (std::size_t i = 0; i < 3; ++i) screen.in.axisPositions[i] = (screen.in.axisPositions[i] + 300 + 97 * static_cast<int>(i)) % 65536;
        screen.clock.advance(20);
        benchmark::DoNotOptimize(screen.render().pixels.data());
    }
}
BENCHMARK(BM_ComposeFrameOfMovedPedals)->Unit(benchmark::kMicrosecond);

}  // namespace zentrove

// Composing one full frame of the connected screen, with the system's fonts.
#include <benchmark/benchmark.h>

#include <mutex>

#include "platform/Clock.h"
#include "platform/FontSource.h"
#include "platform/HeadlessWindow.h"
#include "protocol/FeatureReport.h"
#include "view/CalibrationView.h"

namespace zentrove {

static void BM_ComposeConnectedFrame(benchmark::State& state) {
    VirtualClock clock;
    HeadlessWindow window(clock);
    auto fonts = makeSystemFontSource();
    std::mutex mutex;
    CalibrationView view(*fonts, clock);
    view.setupPaint(window, mutex);
    view.productId = SUPPORTED_VIDPID;
    view.settings.deadZone = {3716, 929, 0, 3276, 2294, 573};
    view.settings.settingsChanged = true;
    std::snprintf(view.firmwareText, sizeof view.firmwareText, "Firmware: v1.05");
    std::snprintf(view.serialText, sizeof view.serialText, "S/N: 19-38-12345-678901-8");
    std::array<std::int32_t, 4> buttons{0, 0, 1, 1};
    std::array<std::int32_t, 3> positions{21000, 40000, 52000};
    FrameInputs in;
    in.connected = true;
    in.buttonStates = buttons.data();
    in.axisPositions = positions.data();
    in.connectTime = static_cast<std::int32_t>(clock.now() - 5000);
    in.deviceBrakeForce = 60;
    for (auto _ : state) {
        positions[0] = (positions[0] + 97) % 65536;
        clock.advance(20);
        view.renderFrame(in);
        benchmark::DoNotOptimize(window.lastFrame().pixels.data());
    }
}
BENCHMARK(BM_ComposeConnectedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace zentrove

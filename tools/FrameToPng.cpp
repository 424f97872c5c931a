// zentrove-frame STATE OUT.png: writes one frame of the screen in a given state, with the
// system's fonts, so that a person can look at it without a display.
// STATE: nodevice | identified | connected | applied
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/Clock.h"
#include "platform/FontSource.h"
#include "platform/HeadlessWindow.h"
#include "platform/PngWriter.h"
#include "protocol/FeatureReport.h"
#include "view/CalibrationView.h"

int main(int argc, char** argv) {
    using namespace zentrove;
    if (argc != 3) {
        std::fprintf(stderr, "usage: zentrove-frame nodevice|identified|connected|applied OUT.png\n");
        return 2;
    }
    const std::string state = argv[1];
    VirtualClock clock;
    HeadlessWindow window(clock);
    auto fonts = makeSystemFontSource();
    std::mutex mutex;
    CalibrationView view(*fonts, clock);
    view.setupPaint(window, mutex);
    std::array<std::int32_t, 4> buttons{0, 0, 1, 1};
    std::array<std::int32_t, 3> positions{21000, 40000, 52000};
    FrameInputs in;
    in.buttonStates = buttons.data();
    in.axisPositions = positions.data();
    in.connectTime = static_cast<std::int32_t>(clock.now() - 5000);
    in.deviceBrakeForce = 60;
    if (state != "nodevice") {
        view.productId = SUPPORTED_VIDPID;
        std::snprintf(view.firmwareText, sizeof view.firmwareText, "Firmware: v1.05");
        std::snprintf(view.serialText, sizeof view.serialText, "S/N: 19-38-12345-678901-8");
    }
    if (state == "connected" || state == "applied") {
        in.connected = true;
        view.settings.deadZone = {3716, 929, 0, 3276, 2294, 573};
        view.settings.settingsChanged = true;
        view.selectedDZIndex = 1;
    }
    if (state == "applied") {
        in.applyTime = clock.now() - 2000;
        view.settings.settingsApplied = true;
    } else if (state != "nodevice" && state != "identified" && state != "connected") {
        std::fprintf(stderr, "zentrove-frame: unknown state '%s'\n", state.c_str());
        return 2;
    }
    view.renderFrame(in);
    if (!writePng(window.lastFrame(), argv[2])) {
        std::fprintf(stderr, "zentrove-frame: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

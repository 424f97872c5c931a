#pragma once
// The screen in a chosen state, with the system's fonts and sample device values, for looking
// at a frame (zentrove-frame) and for measuring one (bench/).
#include <array>
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/FontSource.h"
#include "platform/HeadlessWindow.h"
#include "pedalset/FeatureReport.h"
#include "view/CalibrationView.h"

namespace zentrove {

struct SampleScreen {
    VirtualClock clock;
    HeadlessWindow window{clock};
    std::unique_ptr<FontSource> fonts = makeSystemFontSource();
    CalibrationView view{*fonts, clock};
    std::array<std::int32_t, 4> buttons{0, 0, 1, 1};
    std::array<std::int32_t, 3> positions{21000, 40000, 52000};
    FrameInputs in;

    SampleScreen() {
        view.setupPaint(window);
        in.buttonStates = buttons;
        in.axisPositions = positions;
        in.connectTime = static_cast<std::int32_t>(clock.now() - 5000);
        view.settings.brakeForce = 60;
    }

    // nodevice | identified | connected | applied; false for any other name.
    bool setState(const std::string& state) {
        if (state != "nodevice" && state != "identified" && state != "connected" && state != "applied") return false;
        if (state != "nodevice") {
            in.productId = SUPPORTED_VIDPID;
            in.firmwareText = "Firmware: v1.05";
            in.serialText = "S/N: 19-38-12345-678901-8";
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
        }
        return true;
    }

    const Raster& render() {
        view.renderFrame(in);
        return window.lastFrame();
    }
};

}  // namespace zentrove

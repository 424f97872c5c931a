#include "view/CalibrationView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Bitmap.h"
#include "platform/Clock.h"
#include "pedalset/FeatureReport.h"
#include "res/Resources.h"
#include "view/Layout.h"

namespace zentrove {
namespace {

constexpr const char* kPlugMessage = "Please plug\na device";
constexpr const char* kUnplugMessage = "To save your settings,\nplease UNPLUG\nthe device.";

Raster loadBitmap(const std::uint8_t* data, std::size_t size, const char* name) {
    if (auto r = decodeBmp(data, size)) return std::move(*r);
    std::fprintf(stderr, "zentrove: resource %s could not be loaded\n", name);
    return {};
}

double elapsedSeconds(std::uint32_t now, std::uint32_t stamp) {
    return static_cast<double>(now - stamp) / 1000.0;
}

}  // namespace

CalibrationView::CalibrationView(FontSource& fonts, Clock& clock) : fonts_(fonts), clock_(clock) {}

double CalibrationView::fade(double p) { return std::cos(p * P + P) * 0.5 + 0.5; }

// ---------------------------------------------------------------------------------------------
// Resources

void CalibrationView::setupPaint(Window& w) {
    window = &w;
    lastFrame_.reset();
    clientRect = w.clientRect();
    bannerBitmap = loadBitmap(res::bannerBmp, res::bannerBmpSize, "banner");
    logoBitmap = loadBitmap(res::logoBmp, res::logoBmpSize, "logo");
    bannerRect = {0, 0, bannerBitmap.width, bannerBitmap.height};
    logoRect = {0, 0, logoBitmap.width, logoBitmap.height};
    backBitmap = Raster(clientRect.right, clientRect.bottom);

    smallFont = fonts_.create("Verdana", pointTenthsToPixels(80));
    textFont = fonts_.create("Verdana", pointTenthsToPixels(90));
    bigFont = fonts_.create("Verdana", pointTenthsToPixels(160));
    hintFont = fonts_.create("Arial", pointTenthsToPixels(90));

    backgroundPen = {1, rgb(0, 0, 0)};
    panelPen[0] = {2, rgb(128, 64, 64)};
    panelPen[1] = {2, rgb(112, 64, 64)};
    panelPen[2] = {2, rgb(96, 64, 64)};
    deadZonePen = {2, rgb(255, 160, 0)};
    finalValuePen = {1, rgb(144, 48, 255)};
    rawValuePen = {1, rgb(0, 240, 0)};
    trackPen = {2, rgb(160, 160, 160)};
    dragPen = {1, rgb(255, 255, 0)};

    backgroundBrush = {rgb(0, 0, 0)};
    panelBrush[0] = {rgb(80, 32, 32)};
    panelBrush[1] = {rgb(64, 32, 32)};
    panelBrush[2] = {rgb(48, 32, 32)};
    deadZoneBrush = {rgb(128, 80, 0)};
    finalValueBrush = {rgb(64, 16, 143)};
    rawValueBrush = {rgb(0, 96, 0)};
    trackBrush = {rgb(96, 96, 96)};
}

void CalibrationView::releasePaint() {
    smallFont.reset();
    textFont.reset();
    bigFont.reset();
    hintFont.reset();
    bannerBitmap = {};
    logoBitmap = {};
    backBitmap = {};
    window = nullptr;
    lastFrame_.reset();
}

int CalibrationView::pulseLevel(std::uint32_t now) {
    return static_cast<int>(std::trunc(std::sin(now * 6.28318530718 / 1500) * 31 + 208));
}

// ---------------------------------------------------------------------------------------------
// Frame composition

void CalibrationView::renderFrame(const FrameInputs& in, bool whole) {
    if (window == nullptr) return;
    const std::int32_t b = settings.brakeForce;

    const std::uint32_t now = clock_.now();
    const double t = std::clamp(elapsedSeconds(now, static_cast<std::uint32_t>(in.connectTime)), 0.0, 1.0);
    const double connectionFade = fade(in.connected ? t : 1.0 - t);
    const double u = in.applyTime == 0 ? 1.0 : std::clamp(1.0 - elapsedSeconds(now, in.applyTime), 0.0, 1.0);
    const double applyFade = fade(u);
    const bool editing = in.connected && in.applyTime == 0;

    // A hint on its way runs on the clock: such frames are always made.
    FrameKey key{in, connectionFade, applyFade, editing ? pulseLevel(now) : 0, productId, settings.deadZone,
                 b, settings.settingsChanged, settings.settingsApplied, onFactoryCalibration, hoverDZIndex,
                 movingDZIndex, selectedDZIndex, hintKind, hintX, hintY, hintStartTime, hintHideTime, {}, {}};
    std::copy(std::begin(serialText), std::end(serialText), key.serialText.begin());
    std::copy(std::begin(firmwareText), std::end(firmwareText), key.firmwareText.begin());
    if (!whole && hintStartTime == 0 && lastFrame_ == key) return;
    lastFrame_ = key;
    drawnButtonLook.fill(-1);

    Canvas dc(backBitmap);
    dc.selectBrush(backgroundBrush);
    dc.selectPen(backgroundPen);
    dc.rectangle(clientRect);

    dc.bitBlt(0, 0, clientRect.right, bannerRect.bottom, bannerBitmap, 0, 0);
    dc.bitBlt(20, 95, logoRect.right, logoRect.bottom, logoBitmap, 0, 0);

    const int E = static_cast<int>((1.0 - std::min(connectionFade, applyFade)) * 8.0);
    using layout::kPanelLeft, layout::kPanelRight;
    const Rect panels[3] = {{kPanelLeft[0], 26, kPanelRight[0] + E, 400},
                            {kPanelLeft[1] - E, 26, kPanelRight[1] + E, 400},
                            {kPanelLeft[2] - E, 26, kPanelRight[2], 400}};
    for (int i = 0; i < 3; ++i) {
        dc.selectPen(panelPen[i]);
        dc.selectBrush(panelBrush[i]);
        dc.rectangle(panels[i]);
    }

    if (editing) {
        dc.selectFont(textFont.get());
        dc.setTextColor(rgb(192, 192, 192));
        struct Row {
            const char* caption;
            const Pen* pen;
            const Brush* brush;
            Rect square, box;
        };
        const Row rows[3] = {
            {"Deadzone", &deadZonePen, &deadZoneBrush, {630, 60, 642, 72}, {646, 58, 726, 72}},
            {"RAW Values", &rawValuePen, &rawValueBrush, {630, 85, 642, 97}, {646, 83, 726, 97}},
            {"Final Values", &finalValuePen, &finalValueBrush, {630, 110, 642, 122}, {646, 108, 726, 122}},
        };
        for (const Row& r : rows) {
            dc.selectPen(*r.pen);
            dc.selectBrush(*r.brush);
            dc.rectangle(r.square);
            dc.drawText(r.caption, r.box, DT_VCENTER | DT_SINGLELINE);
        }
    }

    if (productId == supportedIdentity) {
        dc.selectFont(textFont.get());
        dc.setTextColor(rgb(192, 192, 192));
        dc.drawText(firmwareText, {20, 333, 220, 347}, DT_VCENTER | DT_SINGLELINE);
        dc.drawText(serialText, {20, 351, 220, 365}, DT_VCENTER | DT_SINGLELINE);
    }

    const std::array<std::int32_t, 3>& positions = in.axisPositions;
    const std::array<std::int32_t, 6> deadZone = settings.deadZone;

    if (editing) {
        const float brakeGain = static_cast<float>(100 - b) * 0.06f + 1.0f;
        using layout::kGraphLeft;
        drawResponseGraph(dc, "Clutch", kGraphLeft[0], positions[0], deadZone[0], deadZone[1], 1.0f);
        drawResponseGraph(dc, "Brake", kGraphLeft[1], positions[1], -1, deadZone[3], brakeGain);
        drawResponseGraph(dc, "Gas", kGraphLeft[2], positions[2], deadZone[4], deadZone[5], 1.0f);
        drawBrakeForceSlider(dc, b);
    }

    drawButtons(dc, in);

    if (connectionFade < 1.0) drawOverlay(dc, kPlugMessage, connectionFade, false);
    if (applyFade < 1.0) drawOverlay(dc, kUnplugMessage, applyFade, true);

    hintStep(dc);

    window->present(backBitmap);
}

// ---------------------------------------------------------------------------------------------
// Overlays: a message that slides down and darkens as its fade f rises, with a drop shadow.

void CalibrationView::drawOverlay(Canvas& dc, const char* message, double f, bool unplug) {
    const int v = static_cast<int>(f * 270.0);
    const int h = clientRect.bottom - clientRect.top;
    const int y = clientRect.top + (h * 5) / 8 + v;
    Rect r = unplug ? Rect{140, y - 100, 740, y - 10} : Rect{240, y - 100, 640, y - 40};
    dc.selectFont(bigFont.get());
    dc.setTextColor(rgb(0, 0, 0));
    dc.drawText(message, r, DT_CENTER);
    r = {r.left - 3, r.top - 2, r.right - 3, r.bottom - 2};
    const int g = v > 255 ? 0 : 255 - v;
    dc.setTextColor(rgb(g, g, g));
    dc.drawText(message, r, DT_CENTER);
}

}  // namespace zentrove

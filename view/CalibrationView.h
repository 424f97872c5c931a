#pragma once
// CalibrationView: the screen. Owns every drawing resource (made once at the first paint,
// released at close) and composes each frame into an off-screen raster that is shown whole.
//
// Sections of CalibrationView.cpp: resources (setupPaint / releasePaint), frame composition
// (renderFrame), overlays.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "editor/CalibrationSettings.h"
#include "platform/Canvas.h"
#include "platform/DebugSink.h"
#include "platform/Font.h"
#include "platform/Raster.h"
#include "platform/Window.h"

namespace zentrove {

class Clock;

struct FrameInputs {
    bool connected = false;
    std::uint32_t applyTime = 0;
    const std::int32_t* buttonStates = nullptr;  // four entries, read only
    const std::int32_t* axisPositions = nullptr; // three entries, copied under the mutex
    std::int32_t connectTime = 0;
    std::int32_t deviceBrakeForce = 0;
    bool deviceBrakeForceChanged = false;
    std::int32_t pressedButton = -1;
};

class CalibrationView {
public:
    CalibrationView(FontSource& fonts, Clock& clock);
    CalibrationView(const CalibrationView&) = delete;
    CalibrationView& operator=(const CalibrationView&) = delete;

    void setupPaint(Window& window, std::mutex& mutex);
    void renderFrame(const FrameInputs& in);
    void releasePaint();
    bool isSetUp() const { return window != nullptr; }

    // Frame quantities, exposed for tests.
    static double fade(double p);  // cos(p * P + P) * 0.5 + 0.5
    static constexpr double P = 3.14159265359;

    // Widgets (Widgets.cpp) and the response graph (editor/ResponseGraph.cpp); they draw into
    // the back buffer with the canvas of the frame.
    void drawButton(Canvas& dc, const char* caption, int top, int look);
    void drawBrakeForceSlider(Canvas& dc, int b);
    void drawHint(Canvas& dc, const char* text, int x, int y);
    void drawResponseGraph(Canvas& dc, const char* label, int L, std::int32_t live, std::int32_t end,
                           std::int32_t begin, float gain);
    // Pointer interaction (editor/Pointer.cpp).
    struct HoverContext {
        bool connected;
        std::uint32_t applyTime;
        std::array<std::int32_t, 4>& buttonStates;  // written
        std::int32_t pressedButton;
        std::mutex& mutex;                           // the dialog's, held while reading the values
    };
    void updateHover(bool pressed, int x, int y, const HoverContext& c);
    void grabElement(int x, int y);
    void dragElement(int x, int y, DebugSink& debug);
    // Drag range R: 65536 with the supported device, 1024 without one.
    std::int32_t dragRange() const;

    // Full scale M of the values and the divisor k of their pixel offsets: 65535 and 64 with the
    // supported device, 1023 and 1 without one.
    std::int32_t fullScale() const;
    std::int32_t pixelDivisor() const;

    // --- Resources (the DCs of the original are the canvases over these rasters) ---
    Raster backBitmap;
    Raster bannerBitmap;
    Raster logoBitmap;
    std::shared_ptr<const Font> smallFont, textFont, bigFont;
    std::shared_ptr<const Font> hintFont;  // Arial 9 point, made once rather than every frame
    Pen backgroundPen, panelPen[3], deadZonePen, finalValuePen, rawValuePen, trackPen, dragPen;
    Brush backgroundBrush, panelBrush[3], deadZoneBrush, finalValueBrush, rawValueBrush, trackBrush;
    Rect clientRect;
    Rect bannerRect;
    Rect logoRect;
    Window* window = nullptr;
    std::mutex* sharedMutex = nullptr;

    // --- State written from outside the view ---
    std::uint32_t productId = 0;
    CalibrationSettings settings;
    SettingIndex hoverDZIndex = kNoSetting;
    SettingIndex movingDZIndex = kNoSetting;
    SettingIndex selectedDZIndex = kNoSetting;
    std::int32_t hintKind = 0;
    std::int32_t hintX = 0;
    std::int32_t hintY = 0;
    std::uint32_t hintStartTime = 0;
    std::uint32_t hintHideTime = 0;
    bool onFactoryCalibration = false;
    std::array<std::int32_t, 4> drawnButtonLook{-1, -1, -1, -1};
    char serialText[80] = {};
    char firmwareText[80] = {};

private:
    void drawOverlay(Canvas& dc, const char* message, double f, bool unplug);
    void drawButtons(Canvas& dc, const FrameInputs& in);
    void hintStep(Canvas& dc);

    FontSource& fonts_;
    Clock& clock_;
};

}  // namespace zentrove

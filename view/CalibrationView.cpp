/*
 * Composes the calibration screen into an off-screen raster and presents either all of it or just
 * the rectangles that changed. setupPaint has to come first: renderFrame returns false until a
 * window is set, and releasePaint goes back to that state. Each frame condenses its inputs, the
 * editor's state and the clock into a key; a key equal to the last one skips the frame, and
 * changedArea turns small differences into clip rectangles. Setup, resize and release all drop the
 * stored key, so the next frame is drawn in full.
 */
#include "view/CalibrationView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Bitmap.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "pedalset/FeatureReport.h"
#include "res/Resources.h"
#include "view/Layout.h"

namespace zentrove {
namespace {

// Both messages are stored as keys here and go through tr() when renderFrame draws them.
constexpr const char* kPlugMessage = trNoop("Please plug\na device");
constexpr const char* kUnplugMessage = trNoop("To save your settings,\nplease UNPLUG\nthe device.");

// A failed decode is logged and yields a default-constructed raster, so setup carries on without
// the picture.
Raster loadBitmap(const std::uint8_t* data, std::size_t size, const char* name) {
    if (auto r = decodeBmp(data, size)) return std::move(*r);
    std::fprintf(stderr, "zentrove: resource %s could not be loaded\n", name);
    return {};
}

// The unsigned subtraction stays right when the millisecond counter wraps: now 5 and stamp
// 4294967291 give 10 ms, so 0.01.
double elapsedSeconds(std::uint32_t now, std::uint32_t stamp) {
    return static_cast<double>(now - stamp) / 1000.0;
}

}  // namespace

CalibrationView::CalibrationView(const Editor& editor, FontSource& fonts, Clock& clock, std::uint32_t supportedIdentity)
    : editor_(editor), fonts_(fonts), clock_(clock), supportedIdentity_(supportedIdentity) {}

// Eases 0..1 along half a cosine wave: 0 gives 0, 0.5 gives 0.5 and 1 gives 1, with no slope at
// either end.
double CalibrationView::fade(double p) { return std::cos(p * P + P) * 0.5 + 0.5; }

// ---------------------------------------------------------------------------------------------
// Resources

void CalibrationView::setupPaint(Window& w) {
    window = &w;
    // The back bitmap is replaced below, so no earlier frame is left for a partial one to build
    // on.
    lastFrame_.reset();
    clientRect = w.clientRect();
    bannerBitmap = loadBitmap(res::bannerBmp, res::bannerBmpSize, "banner");
    logoBitmap = loadBitmap(res::logoBmp, res::logoBmpSize, "logo");
    bannerRect = {0, 0, bannerBitmap.width, bannerBitmap.height};
    logoRect = {0, 0, logoBitmap.width, logoBitmap.height};
    backBitmap = Raster(clientRect.right, clientRect.bottom);

    const auto font = [this](const char* face, int tenths) {
        // Sizes are in tenths of a point, so 80 is 8 point. Each font is also registered with the
        // fitter under its face and pixel size, which the fit_.draw calls rely on.
        auto f = fonts_.create(face, pointTenthsToPixels(tenths));
        fit_.remember(f, face, pointTenthsToPixels(tenths));
        return f;
    };
    // Has to run before the first font() call, because each of those registers a new entry with
    // the fitter.
    fit_.forget();
    smallFont = font("Verdana", 80);
    textFont = font("Verdana", 90);
    bigFont = font("Verdana", 160);
    hintFont = font("Arial", 90);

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

void CalibrationView::resizeFrame(int width, int height) {
    clientRect = {0, 0, width, height};
    backBitmap = Raster(width, height);
    // The new raster holds none of the last frame; a clipped frame would leave the rest of it
    // unpainted.
    lastFrame_.reset();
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

// Swings between 177 and 239 around 208: 0 ms gives 208, 375 ms gives 239, 1125 ms gives 177.
// Cutting to a whole number lets neighbouring frames share a level, so their keys compare equal
// and the second is skipped.
int CalibrationView::pulseLevel(std::uint32_t now) {
    return static_cast<int>(std::trunc(std::sin(now * 6.28318530718 / 1500) * 31 + 208));
}

// ---------------------------------------------------------------------------------------------
// Frame composition

bool CalibrationView::renderFrame(const FrameInputs& in, bool whole) {
    if (window == nullptr) return false;
    const CalibrationSettings& settings = editor_.settings();
    const Hint& hint = editor_.hint();
    const std::int32_t b = settings.values.brakeForce;

    // Read once, so that both fades and the pulse of a frame belong to the same instant.
    const std::uint32_t now = clock_.now();
    // Progress through the first second after connectTime, held at 1 afterwards. The fade runs up
    // with it when connected and down when not.
    const double t = std::clamp(elapsedSeconds(now, static_cast<std::uint32_t>(in.connectTime)), 0.0, 1.0);
    const double connectionFade = fade(in.connected ? t : 1.0 - t);
    // An applyTime of 0 means no apply is under way and keeps the fade at 1; otherwise u falls
    // from 1 to 0 within a second, 0.25 s after the stamp giving 0.75.
    const double u = in.applyTime == 0 ? 1.0 : std::clamp(1.0 - elapsedSeconds(now, in.applyTime), 0.0, 1.0);
    const double applyFade = fade(u);
    const bool editing = in.connected && in.applyTime == 0;

    // A hint on its way runs on the clock: such frames are always made whole.
    const bool pulsing = editing && deadZoneOf(editor_.selected()).has_value();
    FrameKey key{in,
                 connectionFade,
                 applyFade,
                 pulsing ? pulseLevel(now) : 0,
                 settings.values.deadZones,
                 b,
                 settings.settingsChanged,
                 settings.settingsApplied,
                 editor_.hovered(),
                 editor_.moving(),
                 editor_.selected(),
                 hint};
    // Set before the early return below, so changesWithTime() is up to date even when this call
    // draws nothing.
    changesWithTime_ = t < 1.0 || (in.applyTime != 0 && u > 0.0) || pulsing || hint.startTime != 0;
    std::optional<std::vector<Rect>> changed;  // where this frame can differ from the last; none: anywhere
    if (!whole && hint.startTime == 0 && lastFrame_) {
        if (*lastFrame_ == key) return false;
        changed = changedArea(*lastFrame_, key);
    }
    // Stored only after changedArea has compared the previous key with the new one.
    lastFrame_ = key;

    // The whole sequence runs for a partial frame too, clipped: what it changes is exactly what
    // the whole frame would.
    Canvas dc(backBitmap);
    if (changed) dc.setClip(*changed);
    dc.recordTexts(recordedTexts_);
    dc.selectBrush(backgroundBrush);
    dc.selectPen(backgroundPen);
    dc.rectangle(clientRect);

    dc.bitBlt(0, 0, clientRect.right, bannerRect.bottom, bannerBitmap, 0, 0);
    // Over the panel the banner goes on with its own right-hand part.
    for (int x = bannerRect.right; x < clientRect.right; x += layout::kPanelWidth)
        dc.bitBlt(x, 0, layout::kPanelWidth, bannerRect.bottom, bannerBitmap, bannerRect.right - layout::kPanelWidth, 0);
    dc.bitBlt(layout::kLogoLeft, layout::kLogoTop, logoRect.right, logoRect.bottom, logoBitmap, 0, 0);

    // 0 when both fades are complete, 8 when either is at 0; the lower fade decides, so 1.0 and
    // 0.5 give 4.
    const int E = static_cast<int>((1.0 - std::min(connectionFade, applyFade)) * 8.0);
    for (int i = 0; i < 3; ++i) {
        dc.selectPen(panelPen[i]);
        dc.selectBrush(panelBrush[i]);
        dc.rectangle(layout::panel(i, E));
    }

    if (editing) {
        dc.selectFont(textFont.get());
        dc.setTextColor(rgb(192, 192, 192));
        struct Row {
            const char* caption;
            const Pen* pen;
            const Brush* brush;
        };
        const Row rows[3] = {
            {tr("Deadzone"), &deadZonePen, &deadZoneBrush},
            {tr("RAW Values"), &rawValuePen, &rawValueBrush},
            {tr("Final Values"), &finalValuePen, &finalValueBrush},
        };
        for (int i = 0; i < 3; ++i) {
            dc.selectPen(*rows[i].pen);
            dc.selectBrush(*rows[i].brush);
            dc.rectangle(layout::legendSquare(i));
            fit_.draw(dc, rows[i].caption, layout::legendCaption(i), kAlignMiddle | kOneLine);
        }
    }

    if (supported(in)) {
        dc.selectFont(textFont.get());
        dc.setTextColor(rgb(192, 192, 192));
        fit_.draw(dc, in.facts.firmwareText().c_str(), layout::kFirmwareText, kAlignMiddle | kOneLine);
        fit_.draw(dc, in.facts.serialText().c_str(), layout::kSerialText, kAlignMiddle | kOneLine);
    }

    const DeadZones deadZones = settings.values.deadZones;

    if (editing) {
        for (int axis = 0; axis < 3; ++axis) {
            // changedArea calls graphInputs too, so the rectangles it computes match the graphs
            // drawn here.
            const GraphInputs g = graphInputs(axis, deadZones, b);
            drawResponseGraph(dc, in, axis, g.end, g.begin, g.gain);
        }
        drawBrakeForceSlider(dc, b);
    }

    drawButtons(dc, in);
    drawPanel(dc, in);
    if (!in.connected) drawSetsHint(dc);
    drawFocus(dc, in);

    // The overlays come after the widgets, and the hint after them, because later drawing covers
    // earlier drawing.
    if (connectionFade < 1.0) drawOverlay(dc, tr(kPlugMessage), connectionFade, false);
    if (applyFade < 1.0) drawOverlay(dc, tr(kUnplugMessage), applyFade, true);

    drawHintIfShown(dc);

    if (changed) window->presentChanged(backBitmap, *changed);
    else window->present(backBitmap);
    return true;
}

// For the axis without a stored end dead zone, end is -1 and the gain grows as the brake force
// drops: force 100 gives 1.0, 60 gives 3.4 and 0 gives 7.0. The other axes keep a gain of 1.
CalibrationView::GraphInputs CalibrationView::graphInputs(int axis, const DeadZones& deadZones,
                                                         std::int32_t brakeForce) {
    const DeadZone end = deadZoneAt(axis, TravelEnd::End);
    const std::int32_t begin = deadZones[deadZoneAt(axis, TravelEnd::Beginning)];
    // The brake has no end dead zone, and its output is stretched by the brake force.
    if (!isStored(end)) return {-1, begin, static_cast<float>(100 - brakeForce) * 0.06f + 1.0f};
    return {deadZones[end], begin, 1.0f};
}

std::optional<std::vector<Rect>> CalibrationView::changedArea(const FrameKey& last, const FrameKey& key) const {
    // Only pedals that moved and the selection's pulse; anything else changes the whole frame.
    FrameKey rest = last;
    // Copying the two tolerated fields into the old key leaves every other field to the
    // comparison. A field added to FrameKey therefore forces a whole frame until it is handled
    // here as well.
    rest.in.axisPositions = key.in.axisPositions;
    rest.pulse = key.pulse;
    if (!(rest == key)) return std::nullopt;
    std::vector<Rect> area;
    // Rows between two tops of a bar, with its outline (two pixels at most) and a margin.
    auto between = [](int left, int right, int topA, int topB) {
        // Tops at 100 and 120 give a rectangle from 97 to 124. The order of the tops does not
        // matter, so rising and falling bars are both covered.
        return Rect{left, std::min(topA, topB) - 3, right, std::max(topA, topB) + 4};
    };
    for (int axis = 0; axis < 3; ++axis) {
        const auto i = static_cast<std::size_t>(axis);
        if (last.in.axisPositions[i] == key.in.axisPositions[i]) continue;
        const GraphInputs g = graphInputs(axis, key.deadZones, key.brakeForce);
        // The old and new rows differ only through the position: dead zones, brake force and the
        // other inputs were found equal above.
        const GraphRows a = graphRows(key.in, last.in.axisPositions[i], g.end, g.begin, g.gain);
        const GraphRows b = graphRows(key.in, key.in.axisPositions[i], g.end, g.begin, g.gain);
        const int L = layout::kGraphLeft[axis];
        const int base = layout::kGraphBottom - 1, O = L + layout::kOutputTrackLeft;
        area.push_back(between(L, L + layout::kInputTrackWidth, base - a.ql, base - b.ql));  // the raw bar
        area.push_back(between(O - 3, O + layout::kOutputTrackWidth + 2, base - a.qo, base - b.qo));  // the output bar
        // The output's percentage at both heights, and the position.
        const Rect was = layout::outputPercent(axis, a.qo), is = layout::outputPercent(axis, b.qo);
        // Spans the old and the new place of the percentage, so the old text is erased as well as
        // the new one drawn.
        area.push_back({is.left, std::min(was.top, is.top), is.right, std::max(was.bottom, is.bottom)});
        area.push_back(layout::graphPosition(axis));
    }
    if (const auto z = deadZoneOf(key.selected); last.pulse != key.pulse && z) {
        const int axis = pedalOf(*z);
        const GraphInputs g = graphInputs(axis, key.deadZones, key.brakeForce);
        // Only qe and pb are used from this result, so the position is passed as 0. That holds as
        // long as neither row depends on the pedal's position.
        const GraphRows r = graphRows(key.in, 0, g.end, g.begin, g.gain);
        const int row = endOf(*z) == TravelEnd::End ? layout::endHandleRow(r.qe) : layout::beginningHandleRow(r.pb);
        area.push_back(layout::handleArea(axis, row));
    }
    return area;
}

// ---------------------------------------------------------------------------------------------
// Overlays: a message that slides down and darkens as its fade f rises, with a drop shadow.

void CalibrationView::drawOverlay(Canvas& dc, const char* message, double f, bool unplug) {
    // The box starts five eighths down the client area and moves by up to 270 pixels: with a
    // height of 480, y is 300 at f = 0 and 570 at f = 1.
    const int v = static_cast<int>(f * 270.0);
    const int h = clientRect.bottom - clientRect.top;
    const int y = clientRect.top + (h * 5) / 8 + v;
    Rect r = layout::messageBox(unplug, y);
    dc.selectFont(bigFont.get());
    dc.setTextColor(rgb(0, 0, 0));
    fit_.draw(dc, message, r, kAlignCenter);
    // The black shadow is already drawn in the unshifted box; the message itself goes on top,
    // moved left and up by the shadow offsets.
    r = {r.left - layout::kShadowX, r.top - layout::kShadowY, r.right - layout::kShadowX, r.bottom - layout::kShadowY};
    // White at f = 0, black once v reaches 255. The test keeps the level from going negative,
    // since v can reach 270.
    const int g = v > 255 ? 0 : 255 - v;
    dc.setTextColor(rgb(g, g, g));
    fit_.draw(dc, message, r, kAlignCenter);
}

}  // namespace zentrove

// The composed screen, checked at the coordinates of its layout.
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include <random>

#include "view/Layout.h"
#include "view/ResponseGraph.h"

namespace zentrove {
namespace {

constexpr Color kBlack = rgb(0, 0, 0);

// A view set up on a headless window, rendered with chosen inputs.
struct FrameFixture : ::testing::Test {
    VirtualClock clock;
    HeadlessWindow window{clock};
    test::BlockFontSource fonts;
    Editor editor;
    CalibrationView view{editor, fonts, clock};
    layout::ButtonStates buttonStates;
    std::array<std::int32_t, 3> positions{};
    FrameInputs in;

    void SetUp() override {
        view.setupPaint(window);
        in.connectTime = -50000;
    }
    // Connected for `sinceMs`, device identified.
    void connected(std::uint32_t sinceMs = 5000) {
        in.productId = SUPPORTED_VIDPID;
        in.connected = true;
        in.connectTime = static_cast<std::int32_t>(clock.now() - sinceMs);
    }
    // As the dialog makes a frame: the hint's course, then the frame.
    const Raster& render() {
        in.buttonStates = buttonStates;
        in.axisPositions = positions;
        editor.advanceHint(clock.now());
        view.renderFrame(in);
        return window.lastFrame();
    }
    void deadZones(const DeadZones& deadZone) { editor.setDeadZones(deadZone, editor.settings().settingsChanged); }
};

// With the pedals moving and a handle pulsing, a frame is composed only over the graphs that
// changed, and is pixel for pixel the frame composed whole.
TEST_F(FrameFixture, MovingPedalsRedrawOnlyTheirGraphsAndEqualAWholeFrame) {
    connected();
    editor.select(Setting::ClutchBeginning);
    positions = {1000, 30000, 65535};
    render();
    std::mt19937 rng(19);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int partial = window.partialFrames();
    for (int n = 0; n < 300; ++n) {
        const auto before = positions;
        for (auto& p : positions)
            if (pick(0, 2) == 0) p = pick(0, 65535);
        const bool pulse = pick(0, 3) == 0;
        if (pulse) clock.advance(static_cast<std::uint32_t>(pick(1, 100)));
        const Raster composed = render();
        if (positions == before && !pulse) continue;
        if (window.partialFrames() > partial) {
            partial = window.partialFrames();
            // Only around what moved: a gas move alone stays right of the brake's graph.
            if (positions[0] == before[0] && positions[1] == before[1] && !pulse) {
                for (const Rect& r : window.lastChanged()) ASSERT_GE(r.left, layout::kGraphLeft[2] - 50) << n;
            }
        }
        view.renderFrame(in, true);
        ASSERT_EQ(window.lastFrame().pixels, composed.pixels) << n;
    }
    EXPECT_GT(window.partialFrames(), 150);
    // A small move redraws a few rows.
    positions[2] += 256;
    render();
    int area = 0;
    for (const Rect& r : window.lastChanged()) area += r.width() * r.height();
    EXPECT_LT(area, 6000);
    // Anything else changes the whole frame.
    const int before = window.partialFrames();
    DeadZones moved = editor.settings().values.deadZones;
    moved[DeadZone::ClutchEnd] += 256;
    deadZones(moved);
    render();
    EXPECT_EQ(window.partialFrames(), before);
}

// Panel 3 is drawn last: its left outline shows where E put it.
int panelShift(const Raster& f) {
    for (int E = 0; E <= 8; ++E)
        if (f.at(505 - E, 200) == rgb(96, 64, 64) && f.at(506 - E, 200) == rgb(96, 64, 64) &&
            f.at(504 - E, 200) != rgb(96, 64, 64))
            return E;
    return -1;
}

TEST_F(FrameFixture, PanelsWithGapsWhenConnectedAndMergedWithoutDevice) {
    connected();
    const Raster& f = render();
    EXPECT_EQ(panelShift(f), 0);
    EXPECT_EQ(f.at(251, 200), rgb(128, 64, 64));  // 2-pixel outline of panel 1 from x 251
    EXPECT_EQ(f.at(253, 200), rgb(80, 32, 32));
    EXPECT_EQ(f.at(368, 200), rgb(128, 64, 64));
    for (int x = 369; x <= 374; ++x) EXPECT_EQ(f.at(x, 200), kBlack) << x;  // the gap
    EXPECT_EQ(f.at(375, 200), rgb(112, 64, 64));
    EXPECT_EQ(f.at(300, 25), rgb(128, 64, 64));  // top outline at y 25..26, over the banner

    in.connected = false;
    in.productId = 0;
    const Raster& g = render();
    EXPECT_EQ(panelShift(g), 8);
    EXPECT_EQ(g.at(372, 200), rgb(64, 32, 32));  // panel 2 reaches over the former gap
}

TEST_F(FrameFixture, FadesAfterAConnection) {
    // At 250 ms: v = 39, E = 6; at 500 ms: v = 135 (text RGB(120,120,120)), E = 3.
    struct Case {
        std::uint32_t ms;
        int v, E;
    };
    for (const Case c : {Case{250, 39, 6}, Case{500, 135, 3}, Case{1000, -1, 0}}) {
        connected(c.ms);
        const Raster& f = render();
        EXPECT_EQ(panelShift(f), c.E) << c.ms;
        if (c.v < 0) continue;
        // "Please plug" (block font: 66 px wide) at x (237 + 637 - 66) / 2, row 140 + v.
        const int g = 255 - c.v;
        EXPECT_EQ(f.at(404, 140 + c.v), rgb(g, g, g)) << c.ms;
        EXPECT_NE(f.at(404, 139 + c.v), rgb(g, g, g)) << c.ms;
    }
}

TEST_F(FrameFixture, OverlaysRestAtTheirRectanglesForClientHeight388) {
    // No device: "Please plug\na device" rests in (240, 142, 640, 202), drawn 3 left and 2 up.
    const Raster& f = render();
    EXPECT_EQ(f.at(404, 140), rgb(255, 255, 255));
    EXPECT_EQ(f.at(415, 150), rgb(255, 255, 255));  // second line "a device": 48 px from 413
    // Apply announced and settled: the three lines rest in (140, 142, 740, 232).
    connected();
    in.applyTime = clock.now() - 2000;
    const Raster& g = render();
    const int w = 22 * 6;  // "To save your settings,"
    EXPECT_EQ(g.at((137 + 737 - w) / 2, 140), rgb(255, 255, 255));
    EXPECT_EQ(panelShift(g), 8);
}

TEST_F(FrameFixture, LegendOnlyWhileEditing) {
    connected();
    const Raster& f = render();
    EXPECT_EQ(f.at(629, 65), rgb(255, 160, 0));   // 2-pixel pen from x 629
    EXPECT_EQ(f.at(635, 65), rgb(128, 80, 0));
    EXPECT_EQ(f.at(630, 85), rgb(0, 240, 0));
    EXPECT_EQ(f.at(635, 90), rgb(0, 96, 0));
    EXPECT_EQ(f.at(630, 110), rgb(144, 48, 255));
    EXPECT_EQ(f.at(635, 115), rgb(64, 16, 143));
    EXPECT_EQ(f.at(646, 61), rgb(192, 192, 192));  // "Deadzone" caption, vcentred in 58..72
    in.applyTime = clock.now() - 2000;
    EXPECT_EQ(render().at(635, 65), kBlack);
}

TEST_F(FrameFixture, ButtonLooksAndCaptions) {
    // Fill grey o / 2 at a corner of the Apply button, outline o at its left edge.
    struct Case {
        bool changed;
        int state, pressed;
        int look;
    };
    const int outline[4] = {72, 160, 208, 184};
    connected();
    for (const Case c : {Case{false, 2, -1, 0}, Case{true, 1, -1, 1}, Case{true, 2, -1, 2}, Case{true, 3, layout::kPressApply, 3},
                         Case{true, 3, -2, 1}}) {
        editor.setDeadZones(editor.settings().values.deadZones, c.changed);
        buttonStates.apply = c.state;
        in.pressedButton = c.pressed;
        const Raster& f = render();
        const int o = outline[c.look];
        EXPECT_EQ(view.buttonLooks(in).apply, c.look);
        EXPECT_EQ(f.at(629, 340), rgb(o, o, o)) << c.look;
        EXPECT_EQ(f.at(633, 333), rgb(o / 2, o / 2, o / 2)) << c.look;
    }
}

TEST_F(FrameFixture, FactoryButtonOnlyWithAProductIdentity) {
    const Raster& f = render();
    EXPECT_EQ(f.at(629, 190), kBlack);
    EXPECT_EQ(view.buttonLooks(in).factory, -1);  // not drawn
    EXPECT_EQ(view.buttonLooks(in).apply, 0);
    in.productId = SUPPORTED_VIDPID;  // identified, not connected: drawn, disabled
    const Raster& g = render();
    EXPECT_EQ(g.at(629, 190), rgb(72, 72, 72));
    EXPECT_EQ(view.buttonLooks(in).factory, 0);
    connected();
    buttonStates.factory = 2;
    in.onFactoryCalibration = true;  // "Factory Calibration" stays disabled
    EXPECT_EQ(render().at(629, 190), rgb(72, 72, 72));
    EXPECT_EQ(view.buttonLooks(in).factory, 0);
    in.onFactoryCalibration = false;
    EXPECT_EQ(render().at(629, 190), rgb(208, 208, 208));
    EXPECT_EQ(view.buttonLooks(in).factory, 2);
}

TEST_F(FrameFixture, BrakeForceThumb) {
    connected();
    const Color pen = rgb(40, 132, 126), fill = rgb(87, 205, 197), track = rgb(89, 83, 84),
                edge = rgb(142, 145, 148);  // the track's outline at x 265 and 604
    struct Case {
        int b, left, right;  // thumb columns, outline at both
    };
    for (const Case c : {Case{0, 266, 268}, Case{50, 433, 435}, Case{100, 600, 603}}) {
        editor.followSetBrakeForce(c.b, true);
        const Raster& f = render();
        EXPECT_EQ(f.at(c.left, 356), pen) << c.b;
        EXPECT_EQ(f.at(c.left + 1, 356), fill) << c.b;
        EXPECT_EQ(f.at(c.right, 356), pen) << c.b;
        EXPECT_EQ(f.at(c.right + 1, 356), c.b == 100 ? edge : track) << c.b;
        EXPECT_EQ(f.at(c.left - 1, 356), c.b == 0 ? edge : track) << c.b;
    }
}

TEST(ResponseOutput, Cases) {
    struct Case {
        std::int32_t live, begin, end;
        float gain;
        std::int32_t expect;
    };
    const float brake0 = static_cast<float>(100 - 0) * 0.06f + 1.0f;
    const float brake40 = static_cast<float>(100 - 40) * 0.06f + 1.0f;
    const Case cases[] = {
        {32768, 0, 0, 1.0f, 32768},     {32768, 6553, 6553, 1.0f, 32768}, {1000, 6553, 0, 1.0f, 0},
        {65535, 3000, -1, 1.0f, 65533}, {16384, 0, -1, brake0, 65535},    {10000, 0, -1, brake40, 45995},
        {65535, 0, 65535, 1.0f, 65535},  // no travel left: defined, not a division by zero
        {0, 65535, 65535, 1.0f, 0},      {40000, 40000, 40000, 7.0f, 0},   {50000, 40000, 40000, 7.0f, 65535},
        {65535, 0, 0, 7.0f, 65535},      {1023, 0, 0, 1.0f, 1023},
    };
    for (const Case& c : cases)
        EXPECT_EQ(responseOutput(c.live, c.begin, c.end, c.gain, c.live == 1023 ? 1023 : 65535), c.expect)
            << c.live << " " << c.begin << " " << c.end << " " << c.gain;
}

// The brake force in words: the least whole percent of travel at which the graph's output is
// full, by hand (begin + (M - begin) / gain, rounded up) and against the graph's own response.
TEST(BrakeForceWords, FullBrakingAgreesWithTheGraph) {
    struct Case {
        std::int32_t force, begin;
        int percent;
    };
    const Case cases[] = {{100, 0, 100}, {0, 0, 15}, {73, 0, 39}, {73, 6553, 45}, {40, 1835, 24}, {100, 6553, 100}};
    for (const Case& c : cases) {
        const CalibrationView::GraphInputs g = CalibrationView::graphInputs(kBrake, DeadZones{0, 0, c.begin, 0, 0}, c.force);
        const int p = fullBrakingPercent(g.begin, g.gain, 65535);
        EXPECT_EQ(p, c.percent) << "force " << c.force << ", begin " << c.begin;
        // At gain 1 the output comes within one unit of full only at the end of the travel.
        if (p < 100) {
            EXPECT_EQ(responseOutput(65535 * p / 100, g.begin, g.end, g.gain, 65535), 65535);
        }
        if (p > 0) {
            EXPECT_LT(responseOutput(65535 * (p - 1) / 100, g.begin, g.end, g.gain, 65535), 65535);
        }
    }
}

TEST_F(FrameFixture, GraphBarsAndHandles) {
    connected();
    positions = {32768, 0, 65535};
    deadZones({6553, 0, 0, 0, 0});
    const Raster& f = render();
    // Clutch, L = 285: input bar top at 290 - 32768/256 = 162, outline RAW green.
    EXPECT_EQ(f.at(290, 162), rgb(0, 240, 0));
    EXPECT_EQ(f.at(290, 161), rgb(96, 96, 96));  // track fill above it
    // Beginning handle at y = 290 - 6553/256 = 265, idle pen, from x 279 to 308.
    EXPECT_EQ(f.at(279, 265), rgb(160, 112, 32));
    EXPECT_EQ(f.at(308, 265), rgb(160, 112, 32));
    // End handle of 0 at y 34.
    EXPECT_EQ(f.at(295, 34), rgb(160, 112, 32));
    // Gas (L = 540) at full travel: output bar to the top.
    EXPECT_EQ(f.at(580, 35), rgb(144, 48, 255));
    editor.grab(Setting::ClutchBeginning);
    EXPECT_EQ(render().at(279, 265), rgb(255, 255, 0));  // dragPen while dragged
}

TEST_F(FrameFixture, HintShownAfter500msAndDroppedDuringADrag) {
    connected();
    editor.hover(Setting::ClutchBeginning);  // over the clutch's beginning handle: its hint, armed now
    editor.pointerMoved(clock.now(), 100, 100);
    ASSERT_EQ(editor.hint().kind, kBeginningHint);
    clock.advance(499);
    EXPECT_NE(render().at(100, 100), rgb(96, 96, 96));
    clock.advance(1);
    EXPECT_EQ(render().at(100, 100), rgb(96, 96, 96));
    EXPECT_EQ(window.lastFrame().at(120, 102), rgb(216, 216, 88));
    editor.grab(Setting::ClutchBeginning);
    render();
    EXPECT_EQ(editor.hint().kind, kNoHint);
    EXPECT_EQ(editor.hint().startTime, 0u);

    // Left before it matured: never shown.
    editor.release();
    editor.hover(Setting::ClutchEnd);
    editor.pointerMoved(clock.now(), 100, 100);
    ASSERT_EQ(editor.hint().kind, kEndHint);
    editor.hover(Setting::None);
    render();  // stamps the hide time
    clock.advance(600);
    EXPECT_NE(render().at(100, 100), rgb(96, 96, 96));
}

// A smaller client area shows exactly the top-left part of the full frame: every element is
// drawn clipped, none moved or left out.
TEST(FrameSmallWindow, EverythingIsClippedToTheClientArea) {
    VirtualClock clock;
    test::BlockFontSource fonts;
    FrameInputs in;
    in.productId = SUPPORTED_VIDPID;
    in.connected = true;
    in.buttonStates = {3, 3};
    in.axisPositions = {65535, 65535, 65535};
    in.connectTime = static_cast<std::int32_t>(clock.now() - 5000);
    auto frame = [&](int w, int h) {
        HeadlessWindow window(clock, w, h);
        Editor editor;
        CalibrationView view(editor, fonts, clock);
        view.setupPaint(window);
        editor.hover(Setting::BrakeForce);
        editor.pointerMoved(clock.now() - 1000, 250, 150);
        view.renderFrame(in);
        return window.lastFrame();
    };
    const Raster full = frame(764, 388);
    ASSERT_EQ(full.at(299, 185), rgb(216, 216, 88));  // the hint box reaches into the small sizes
    for (auto [w, h] : {std::pair{300, 200}, std::pair{1, 1}, std::pair{764, 100}}) {
        const Raster small = frame(w, h);
        ASSERT_EQ(small.width, w);
        ASSERT_EQ(small.height, h);
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) differing += small.at(x, y) != full.at(x, y);
        EXPECT_EQ(differing, 0) << w << "x" << h;
    }
}

}  // namespace
}  // namespace zentrove

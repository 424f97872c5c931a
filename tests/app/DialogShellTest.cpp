// The main dialog in virtual time: timers, debounced device changes, the first paint, close.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "support/TestSupport.h"
#include "view/Layout.h"
#include "platform/Bitmap.h"
#include "res/Resources.h"

namespace zentrove {
namespace {

using test::DialogFixture;

TEST(DialogShell, InitSetsTitleAndFirstAttemptComes800msAfterStart) {
    DialogFixture f;
    f.start();
    EXPECT_EQ(f.window.title(), "Zentrove - September 25, 2019 (version 2.15)");
    f.window.runFor(799);
    EXPECT_EQ(f.backend.enumerations(), 0);
    f.window.runFor(1);
    EXPECT_EQ(f.backend.enumerations(), 1);
    f.window.runFor(5000);
    EXPECT_EQ(f.backend.enumerations(), 1);  // none without a device change
}

TEST(DialogShell, DeviceChangesAreDebouncedTo800msAfterTheLast) {
    DialogFixture f;
    f.start();
    f.window.runFor(1000);
    ASSERT_EQ(f.backend.enumerations(), 1);
    for (int i = 0; i < 3; ++i) {
        f.window.postDeviceChange();
        f.window.runFor(300);
    }
    // The third came 600 ms after the first; its attempt is due 800 ms after it.
    f.window.runFor(499);
    EXPECT_EQ(f.backend.enumerations(), 1);
    f.window.runFor(1);
    EXPECT_EQ(f.backend.enumerations(), 2);
}

TEST(DialogShell, FirstPaintSetsUpOnceAndFramesShowBannerAndLogo) {
    DialogFixture f;
    f.start();
    ASSERT_TRUE(f.paintSetUp);
    const Raster* backBuffer = &f.view().backBitmap;
    const int framesAfterFirstPaint = f.window.framesPresented();
    EXPECT_EQ(framesAfterFirstPaint, 1);
    f.window.runFor(100);
    const int settled = f.window.framesPresented();
    f.window.runFor(100);  // frames of timer 1 as the one before are not made again, and the timer sleeps
    EXPECT_EQ(f.window.framesPresented(), settled);
    EXPECT_FALSE(f.window.timerArmed(MainWindow::kFrameTimer));
    f.editor().markApplied();  // "Applied!", changed without an event of its own
    f.window.postWake();  // a wake draws at once
    f.window.pump();
    EXPECT_EQ(f.window.framesPresented(), settled + 1);
    f.window.mouseMove(5, 5, false);  // an event re-arms the timer
    EXPECT_TRUE(f.window.timerArmed(MainWindow::kFrameTimer));
    f.window.invalidate();  // an exposure makes the whole frame, even one as before
    f.window.pump();
    EXPECT_EQ(f.window.framesPresented(), settled + 2);
    EXPECT_EQ(&f.view().backBitmap, backBuffer);
    EXPECT_EQ(f.view().backBitmap.width, 764);  // not made again

    const Raster& frame = f.window.lastFrame();
    ASSERT_EQ(frame.width, 764);
    ASSERT_EQ(frame.height, 388);
    const auto banner = decodeBmp(res::bannerBmp, res::bannerBmpSize);
    const auto logo = decodeBmp(res::logoBmp, res::logoBmpSize);
    for (Point p : {Point{0, 0}, Point{100, 10}, Point{763, 20}, Point{200, 54}})
        EXPECT_EQ(frame.at(p.x, p.y), banner->at(p.x, p.y)) << p.x << "," << p.y;
    for (Point p : {Point{0, 0}, Point{105, 90}, Point{209, 179}, Point{30, 90}})
        EXPECT_EQ(frame.at(20 + p.x, 95 + p.y), logo->at(p.x, p.y)) << p.x << "," << p.y;
    EXPECT_EQ(frame.at(10, 300), rgb(0, 0, 0));  // background
}

// Connected to pedals at rest the frames sleep; a report that moves a pedal wakes them, and the
// next frame shows it.
TEST(DialogShell, FramesSleepWhileNothingMovesAndAMovedPedalWakesThem) {
    DialogFixture f;
    auto pedals = f.plugPedals();
    pedals->setPedals(0.2, 0.2, 0.2);
    ASSERT_TRUE(f.connect());
    f.window.runFor(1200);  // the connection's fade is over
    EXPECT_FALSE(f.window.timerArmed(MainWindow::kFrameTimer));
    const int frames = f.window.framesPresented();
    const Color bar = f.window.lastFrame().at(layout::kGraphLeft[2] + 8, 120);
    f.window.runFor(1000);
    EXPECT_EQ(f.window.framesPresented(), frames);  // reports keep coming, all alike: nothing made

    pedals->setPedals(0.2, 0.2, 0.9);  // gas pressed: its raw bar reaches row 120
    f.window.runFor(10);
    EXPECT_EQ(f.window.framesPresented(), frames + 1);
    EXPECT_NE(f.window.lastFrame().at(layout::kGraphLeft[2] + 8, 120), bar);
    EXPECT_FALSE(f.window.timerArmed(MainWindow::kFrameTimer));
}

// Pedals moving with every report (every 6 ms), the reader taking each as it comes: each change
// is on the screen within the frame gap, frames come no closer than it, and the last change,
// which came too soon after a frame for a wake, is drawn once the pedals stop; then no timer runs.
TEST(DialogShell, MovingPedalsAreDrawnWithinADisplayFrameAndNoFaster) {
    DialogFixture f;
    auto pedals = f.plugPedals();
    pedals->setReportTiming(&f.clock, 6, false);
    ASSERT_TRUE(f.connect());
    f.window.runFor(1200);  // the connection's fade is over
    std::uint32_t step = 0;
    pedals->setMotion([&step](std::uint32_t) { return std::array<double, 3>{0.2, 0.2, 0.1 + 0.001 * step}; });

    bool undrawn = false;
    std::uint32_t undrawnSince = 0, lastFrame = 0;  // the oldest change not on the screen yet
    std::uint32_t worstLatency = 0, shortestGap = 1000;
    int frames = 0;
    auto positions = f.live().axisPositions;
    auto follow = [&](std::uint32_t ms) {
        for (std::uint32_t i = 0; i < ms; ++i) {
            const int before = f.window.framesPresented();
            f.window.runFor(1);
            const std::uint32_t now = f.clock.now();
            if (f.live().axisPositions != positions && !undrawn) undrawn = true, undrawnSince = now;
            positions = f.live().axisPositions;
            if (f.window.framesPresented() == before) continue;
            if (frames++ > 0) shortestGap = std::min(shortestGap, now - lastFrame);
            lastFrame = now;
            if (undrawn) worstLatency = std::max(worstLatency, now - undrawnSince);
            undrawn = false;
        }
    };
    for (int i = 0; i < 167; ++i) {  // one second: a change with every report
        ++step;
        follow(6);
    }
    EXPECT_LE(worstLatency, MainWindow::kReportFrameGapMs);
    EXPECT_GE(shortestGap, MainWindow::kReportFrameGapMs);
    EXPECT_GE(frames, 1000 / 25);

    ++step;  // a last change, then none
    follow(MainWindow::kCatchUpMs + 10);
    EXPECT_FALSE(undrawn);
    const int settled = f.window.framesPresented();
    f.window.runFor(500);
    EXPECT_EQ(f.window.framesPresented(), settled);
    EXPECT_FALSE(f.window.timerArmed(MainWindow::kFrameTimer));
    EXPECT_FALSE(f.window.timerArmed(MainWindow::kCatchUpTimer));
}

TEST(DialogShell, MinimisedPaintDrawsOnlyTheCentredIcon) {
    DialogFixture f;
    f.start();
    const int frames = f.window.framesPresented();
    f.window.setMinimised(true);
    f.window.invalidate();
    f.window.pump();
    EXPECT_EQ(f.window.framesPresented(), frames);
    EXPECT_EQ(f.window.iconDraws(), 1);
    EXPECT_EQ(f.window.lastIconPos(), (Point{(764 - 32 + 1) / 2, (388 - 32 + 1) / 2}));
}

TEST(DialogShell, CloseSendsTheClosingCommandThenClosesAndEnds) {
    DialogFixture f;
    auto pedals = f.plugPedals();
    f.start();
    f.window.runFor(2000);  // connected, settings read
    ASSERT_TRUE(f.connected());
    pedals->clearExchanges();
    f.window.close();
    const auto log = pedals->exchanges();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().kind, 'S');
    EXPECT_EQ(log.front().command, feature::kCmdSession);
    EXPECT_EQ(log.front().bytes[feature::kPayload], feature::kSessionClose);
    EXPECT_FALSE(f.view().isSetUp());  // view released
    EXPECT_TRUE(f.window.ended());
    const int frames = f.window.framesPresented();
    f.window.runFor(200);
    EXPECT_EQ(f.window.framesPresented(), frames);  // no frame after close
}

TEST(DialogShell, CloseWithoutIdentifiedDeviceSendsNothing) {
    DialogFixture f;
    f.backend.addOtherController(0x12345678, "sim:/other");
    auto pedals = f.backend.addPedalSet(0x0BAD1209, "sim:/wrong-id");
    f.start();
    f.window.runFor(1000);
    pedals->clearExchanges();
    f.window.close();
    EXPECT_TRUE(pedals->exchanges().empty());
    EXPECT_EQ(f.shown().productId, 0u);
}

}  // namespace
}  // namespace zentrove

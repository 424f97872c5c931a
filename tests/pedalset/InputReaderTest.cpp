// The reader ring with scripted completions, and the reader running against the simulated set
// inside the dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <deque>
#include <thread>

#include "support/TestSupport.h"
#include "app/Demo.h"
#include "pedalset/InputReader.h"


namespace zentrove {
namespace {

using R = InputStream::Result;

// Completes reads from a script: each entry is a report (its first byte a sequence number) or a
// failure. When the script runs out the stream waits for its stop.
class ScriptedStream final : public InputStream {
public:
    struct Step {
        R result;
        std::uint8_t seq;
    };
    explicit ScriptedStream(std::deque<Step> script, bool stopFirst = false)
        : script_(std::move(script)), stop_(stopFirst) {}

    R read(std::uint8_t* buffer, std::size_t length, std::size_t& transferred) override {
        std::unique_lock lock(m_);
        ++reads_;
        if (stop_) return R::Stopped;
        if (script_.empty()) {
            exhausted_ = true;
            cv_.notify_all();
            cv_.wait(lock, [this] { return stop_; });
            return R::Stopped;
        }
        const Step s = script_.front();
        script_.pop_front();
        if (s.result == R::Report) {
            buffer[0] = s.seq;
            transferred = length;
        }
        return s.result;
    }
    // The script's completions count as queued ones: the reader takes them all in one wake.
    R readQueued(std::uint8_t* buffer, std::size_t length, std::size_t& transferred) override {
        {
            std::lock_guard lock(m_);
            if (!stop_ && script_.empty()) return R::Empty;
        }
        return read(buffer, length, transferred);
    }
    R rest(std::uint32_t) override {
        std::lock_guard lock(m_);
        return stop_ ? R::Stopped : R::Empty;
    }
    Time arrival() const override { return {}; }
    R waitForStop() override {
        std::unique_lock lock(m_);
        idle_ = true;
        cv_.notify_all();
        cv_.wait(lock, [this] { return stop_; });
        return R::Stopped;
    }
    void requestStop() override {
        std::lock_guard lock(m_);
        stop_ = true;
        cv_.notify_all();
    }
    // Waits until the reader has used up the script or gone idle.
    void waitDone() {
        std::unique_lock lock(m_);
        cv_.wait(lock, [this] { return exhausted_ || idle_; });
    }
    bool idle() {
        std::lock_guard lock(m_);
        return idle_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Step> script_;
    bool stop_;
    bool exhausted_ = false;
    bool idle_ = false;
    int reads_ = 0;
};

struct RingRun {
    std::vector<int> decoded;
    bool idle = false;
    std::vector<std::string> debug;
};

RingRun runRing(std::deque<ScriptedStream::Step> script, bool stopFirst = false) {
    auto stream = std::make_unique<ScriptedStream>(std::move(script), stopFirst);
    ScriptedStream* s = stream.get();
    RecordingDebugSink sink;
    RingRun out;
    InputReader::Setup setup;
    setup.stream = std::move(stream);
    setup.reportLength = 16;
    setup.decode = [&](const std::uint8_t* r, std::size_t) {
        out.decoded.push_back(r[0]);
        return true;
    };
    setup.debug = &sink;
    setup.pause = [](std::uint32_t) {};
    setup.stopped = std::make_shared<Event>();
    auto stopped = setup.stopped;
    InputReader reader(std::move(setup));
    std::thread t([&] { reader.run(); });
    if (!stopFirst) s->waitDone();
    out.idle = !stopFirst && s->idle();  // with an early stop the reader may be gone already
    reader.requestStop();
    EXPECT_TRUE(stopped->wait(5000));
    t.join();
    out.debug = sink.lines();
    return out;
}

std::deque<ScriptedStream::Step> reports(int from, int to) {
    std::deque<ScriptedStream::Step> s;
    for (int i = from; i <= to; ++i) s.push_back({R::Report, static_cast<std::uint8_t>(i)});
    return s;
}

TEST(InputReaderRing, FirstFiveCompletionsAreDiscardedWhateverTheirOutcome) {
    RingRun run = runRing(reports(1, 8));
    EXPECT_EQ(run.decoded, (std::vector<int>{6, 7, 8}));
    EXPECT_EQ(run.debug, (std::vector<std::string>{"Exit Signal\n"}));

    auto script = reports(1, 8);
    script[1] = {R::Failed, 0};  // a failure among the discards is re-issued like the others
    script[3] = {R::Report, 0};
    run = runRing(script);
    EXPECT_EQ(run.decoded, (std::vector<int>{6, 7, 8}));
}

TEST(InputReaderRing, AFailedSlotStopsDecodingWhenTheRingComesBackToIt) {
    // Completions 1-5 discarded (slots 0-4); 6 decoded in slot 5; 7 fails in slot 6, which is
    // not re-issued; 8..16 go round slots 7..9, 0..5; then the ring reaches slot 6 and idles.
    auto script = reports(1, 20);
    script[6] = {R::Failed, 0};
    const RingRun run = runRing(script);
    EXPECT_EQ(run.decoded, (std::vector<int>{6, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_TRUE(run.idle);
}

TEST(InputReaderRing, UnplugFailsEveryReadAndTheReaderIdles) {
    auto script = reports(1, 7);
    for (int i = 0; i < 10; ++i) script.push_back({R::Failed, 0});
    const RingRun run = runRing(script);
    EXPECT_EQ(run.decoded, (std::vector<int>{6, 7}));
    EXPECT_TRUE(run.idle);
}

TEST(InputReaderRing, StopWinsOverAReadyReport) {
    const RingRun run = runRing(reports(1, 20), /*stopFirst=*/true);
    EXPECT_TRUE(run.decoded.empty());
    EXPECT_EQ(run.debug, (std::vector<std::string>{"Exit Signal\n"}));
}

// ---------------------------------------------------------------------------------------------
// Inside the dialog, against the simulated set, in virtual time.

// A set at a report rate in the stream's own virtual time: report n (from 1) is due at n
// periods, carries n in bytes 0-3 and `value(n)` in byte 4; rest() and a read that has to wait
// move the time and count a wake. Past `endMs` the stream stops the reader itself.
class PacedStream final : public InputStream {
public:
    PacedStream(std::uint32_t periodMs, std::uint32_t endMs, std::function<std::uint8_t(std::uint32_t)> value)
        : period_(periodMs), end_(endMs), value_(std::move(value)) {}

    R read(std::uint8_t* buffer, std::size_t length, std::size_t& transferred) override {
        if (due() <= delivered_) {
            ++wakes_;
            now_ = (delivered_ + 1) * period_;
        }
        return readQueued(buffer, length, transferred);
    }
    R readQueued(std::uint8_t* buffer, std::size_t length, std::size_t& transferred) override {
        if (now_ > end_) return R::Stopped;
        if (due() <= delivered_) return R::Empty;
        ++delivered_;
        std::memcpy(buffer, &delivered_, 4);
        buffer[4] = value_(delivered_);
        transferred = length;
        return R::Report;
    }
    R rest(std::uint32_t ms) override {
        ++wakes_;
        now_ += ms;
        return now_ > end_ ? R::Stopped : R::Empty;
    }
    Time arrival() const override { return Time{} + std::chrono::milliseconds(delivered_ * period_); }
    R waitForStop() override { return R::Stopped; }
    void requestStop() override {}

    std::uint32_t now() const { return now_; }
    std::uint32_t wakes() const { return wakes_; }

private:
    std::uint32_t due() const { return now_ / period_; }
    std::uint32_t period_, end_;
    std::function<std::uint8_t(std::uint32_t)> value_;
    std::uint32_t now_ = 0, delivered_ = 0, wakes_ = 0;
};

struct PacedRun {
    std::vector<std::uint32_t> decoded;      // the reports' numbers, in decoding order
    std::vector<std::uint32_t> decodedAt;    // the stream's time of each
    std::vector<std::size_t> wakeSizes;      // reports per wake, as `decoded` was told
    std::vector<InputStream::Time> arrivals;
    double wakesPerSecond = 0;
};

PacedRun runPaced(std::uint32_t periodMs, std::uint32_t endMs, std::function<std::uint8_t(std::uint32_t)> value) {
    auto stream = std::make_unique<PacedStream>(periodMs, endMs, std::move(value));
    PacedStream* s = stream.get();
    PacedRun out;
    int last = -1;
    InputReader::Setup setup;
    setup.stream = std::move(stream);
    setup.reportLength = 8;
    setup.decode = [&](const std::uint8_t* r, std::size_t) {
        std::uint32_t n = 0;
        std::memcpy(&n, r, 4);
        out.decoded.push_back(n);
        out.decodedAt.push_back(s->now());
        const bool changed = r[4] != last;
        last = r[4];
        return changed;
    };
    setup.decoded = [&](bool, const std::vector<InputStream::Time>& arrivals) {
        out.wakeSizes.push_back(arrivals.size());
        out.arrivals.insert(out.arrivals.end(), arrivals.begin(), arrivals.end());
    };
    setup.pause = [](std::uint32_t) {};
    InputReader reader(std::move(setup));
    reader.run();  // on this thread: the stream ends it
    out.wakesPerSecond = s->wakes() * 1000.0 / endMs;
    return out;
}

// Every report is decoded, in order, whatever the rate; a wake takes what came since the last,
// so that the wakes follow the frames: at 1000 Hz hardly more than at 125 Hz while the pedals
// move, and rare while every report is the same.
TEST(PacedReader, TakesEveryReportInOrderOnceAFrame) {
    const auto moving = [](std::uint32_t n) { return static_cast<std::uint8_t>(n); };
    const auto still = [](std::uint32_t) { return std::uint8_t{7}; };
    struct Case {
        std::uint32_t periodMs;
        bool moving;
        double maxWakesPerSecond;
    };
    const double perFrame = 1000.0 / InputReader::kFramePaceMs + 1;
    const double perStill = 1000.0 / InputReader::kStillPaceMs + 2;  // the first quarter second at the frame pace
    for (const Case c : {Case{8, true, perFrame}, Case{2, true, perFrame}, Case{1, true, perFrame},
                         Case{1, false, perStill}, Case{8, false, perStill}}) {
        SCOPED_TRACE(testing::Message() << c.periodMs << " ms, " << (c.moving ? "moving" : "still"));
        const PacedRun run = runPaced(c.periodMs, 10000, c.moving ? std::function<std::uint8_t(std::uint32_t)>(moving) : still);
        const std::uint32_t sent = 10000 / c.periodMs;
        ASSERT_GE(run.decoded.size(), sent - InputReader::kDiscards - 64);
        for (std::size_t i = 0; i < run.decoded.size(); ++i)
            ASSERT_EQ(run.decoded[i], i + 1 + InputReader::kDiscards) << i;  // none lost, none twice
        EXPECT_LE(run.wakesPerSecond, c.maxWakesPerSecond);
        // Each report taken within a pace of its time; while moving, within one frame.
        const std::uint32_t pace = c.moving ? InputReader::kFramePaceMs : InputReader::kStillPaceMs;
        for (std::size_t i = 0; i < run.decoded.size(); ++i)
            ASSERT_LE(run.decodedAt[i] - run.decoded[i] * c.periodMs, pace) << i;
        EXPECT_EQ(run.arrivals.size(), run.decoded.size());
        EXPECT_EQ(run.arrivals.back(), InputStream::Time{} + std::chrono::milliseconds(run.decoded.back() * c.periodMs));
        if (c.moving && c.periodMs == 1) {
            EXPECT_GE(*std::max_element(run.wakeSizes.begin(), run.wakeSizes.end()), 14u);
        }
    }
    // Still, then moving from report 5000 (5 s): the first change waits at most one still pace,
    // and the reader keeps the frame pace from then on.
    const PacedRun run = runPaced(1, 10000, [](std::uint32_t n) { return static_cast<std::uint8_t>(n < 5000 ? 0 : n); });
    const auto first = std::find(run.decoded.begin(), run.decoded.end(), 5000u) - run.decoded.begin();
    EXPECT_LE(run.decodedAt[static_cast<std::size_t>(first)] - 5000, InputReader::kStillPaceMs);
    for (std::size_t i = static_cast<std::size_t>(first) + 1; i < run.decoded.size(); ++i)
        ASSERT_LE(run.decodedAt[i] - run.decoded[i], InputReader::kFramePaceMs) << i;
}

TEST(ReaderInDialog, LivePositionsFollowThePedals) {
    test::DialogFixture f;
    auto pedals = f.plugPedals();
    f.start();
    f.window.runFor(2000);  // connected, settings read, reports flowing
    ASSERT_TRUE(f.connected());
    pedals->setPedals(0.0, 0.5, 1.0);
    f.window.runFor(100);
    {
        EXPECT_LT(f.live().axisPositions[0], 200);
        EXPECT_NEAR(f.live().axisPositions[1], 32768, 300);
        EXPECT_GT(f.live().axisPositions[2], 65335);
        EXPECT_EQ(f.live().brakeForce, 60);
    }
    pedals->setPedals(1.0, 0.0, 0.25);
    f.window.runFor(100);
    EXPECT_GT(f.live().axisPositions[0], 65335);
    EXPECT_LT(f.live().axisPositions[1], 200);
    EXPECT_NEAR(f.live().axisPositions[2], 16384, 300);
}

TEST(ReaderInDialog, UnplugKeepsTheLastPositionsAndReconnectReadsAgain) {
    test::DialogFixture f;
    auto pedals = f.plugPedals();
    f.start();
    f.window.runFor(2000);
    pedals->setPedals(0.5, 0.5, 0.5);
    f.window.runFor(100);
    std::array<std::int32_t, 3> before;
    {
        before = f.live().axisPositions;
    }
    pedals->setPlugged(false);
    f.window.runFor(100);
    {
        EXPECT_EQ(f.live().axisPositions, before);
    }
    EXPECT_TRUE(f.connected());  // until the device change's attempt
    f.window.postDeviceChange();
    f.window.runFor(1000);
    EXPECT_FALSE(f.connected());
    EXPECT_EQ(f.shown().productId, 0u);
    EXPECT_EQ(f.backend.liveHandles(), 0);

    // Plugged again: a full reconnection with the settings read 20 ms after it.
    pedals->setPlugged(true);
    pedals->clearExchanges();
    f.window.postDeviceChange();
    f.window.runFor(800);
    EXPECT_TRUE(f.connected());
    EXPECT_TRUE(f.window.timerArmed(3));
    f.window.runFor(400);
    EXPECT_EQ(test::countExchanges(*pedals, 'S', feature::kCmdSession), 1);
    const auto lines = f.debug.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Exit Signal\n"), 1);
}

}  // namespace
}  // namespace zentrove

namespace zentrove {
namespace {


TEST(ReaderInDialog, AThousandReconnectsLeaveNoFilesOrThreadsBehind) {
    test::DialogFixture f;
    auto pedals = f.plugPedals();
    f.start();
    f.window.runFor(1300);
    const int fds = test::openHandleCount(), threads = test::threadCount();
    for (int i = 0; i < 1000; ++i) {
        f.window.postDeviceChange();
        f.window.runFor(1300);
        ASSERT_TRUE(f.connected());
    }
    EXPECT_EQ(test::openHandleCount(), fds);
    EXPECT_EQ(test::threadCount(), threads);
    EXPECT_EQ(f.backend.liveHandles(), 1);
}

TEST(ReaderInDialog, UnplugAtAnyPointOfAConnectionAttempt) {
    // Each of the nine feature transfers of the attempt and its settings read, in turn, is the
    // last one before the set goes.
    for (int n = 0; n < 9; ++n) {
        test::DialogFixture f;
        auto pedals = f.plugPedals();
        SimulatedPedalSet::Faults faults;
        faults.unplugAfter = n;
        pedals->setFaults(faults);
        f.start();
        f.window.runFor(2000);
        pedals->setFaults({});
        f.window.postDeviceChange();
        f.window.runFor(1000);
        EXPECT_FALSE(pedals->plugged()) << n;
        EXPECT_FALSE(f.connected()) << n;
        f.window.close();
        EXPECT_EQ(f.backend.liveHandles(), 0) << n;
    }
}

TEST(DemoSet, AppearsAfterStartConnectsAndItsPedalsMove) {
    VirtualClock clock;
    HeadlessWindow window(clock);
    Demo demo(window, clock, /*ownThread=*/false);
    clock.setAdvanceHook([&demo](std::uint32_t) {
        demo.step();
        demo.backend().settleAll();
    });
    test::BlockFontSource fonts;
    RecordingDebugSink debug;
    bool paintSetUp = false;
    {
        MainWindow dlg({window, clock, demo.backend(), fonts, debug, paintSetUp, nullptr, nullptr, {},
                                          {}, SUPPORTED_VIDPID, [&demo] { demo.togglePlug(); }});
        window.attach(&dlg);
        dlg.start();
        using Probe = test::DialogProbe;
        window.runFor(1000);
        EXPECT_EQ(Probe::shown(dlg).productId, 0u);  // not there yet
        window.runFor(2000);                         // plugged at 1.5 s, attempt 800 ms later
        ASSERT_TRUE(Probe::connected(dlg));
        window.runFor(500);
        EXPECT_EQ(Probe::shown(dlg).facts.serialText(), "S/N: 19-38-12345-678901-8");
        const std::array<std::int32_t, 3> a = Probe::shown(dlg).axisPositions;
        window.runFor(700);
        EXPECT_NE(Probe::shown(dlg).axisPositions, a);
        window.keyDown(kKeyF5);  // unplugs the demo set
        window.runFor(1000);
        EXPECT_FALSE(Probe::connected(dlg));
        window.keyDown(kKeyF5);  // plugs it in again
        window.runFor(1000);
        EXPECT_TRUE(Probe::connected(dlg));
        window.close();
    }
    clock.setAdvanceHook(nullptr);
}

}  // namespace
}  // namespace zentrove

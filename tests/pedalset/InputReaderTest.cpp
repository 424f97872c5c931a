// The reader ring with scripted completions, and the reader running against the simulated set
// inside the dialog.
#include <gtest/gtest.h>

#include <condition_variable>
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
    setup.decode = [&](const std::uint8_t* r, std::size_t) { out.decoded.push_back(r[0]); };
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

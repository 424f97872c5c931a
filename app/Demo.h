#pragma once
// --demo: a simulated pedal set that is plugged in shortly after start, whose pedals move by
// themselves, and which F5 unplugs and plugs again (UserAction::TogglePlug).
#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "pedalset/FeatureReport.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "simulator/SimulatedBackend.h"

namespace zentrove {

class Demo {
public:
    // With `ownThread` the demo moves itself every 10 ms; otherwise the caller calls step().
    // With a `memoryFile` the set keeps its memory there, as a real set keeps it without power.
    Demo(Window& window, Clock& clock, bool ownThread = true, std::string memoryFile = "",
         std::uint32_t identity = SUPPORTED_VIDPID);
    // The demo set sends an input report this often, as the set's interrupt endpoint does.
    static constexpr std::uint32_t kReportPeriodMs = 8;
    // For measuring, from the environment: ZENTROVE_DEMO_HZ=125|500|1000 (any rate from 1 to
    // 1000 Hz, to whole milliseconds) sets the report rate, kReportPeriodMs without it;
    // ZENTROVE_DEMO_STILL=1 keeps the pedals still, so that every report is the same.
    static std::uint32_t reportPeriodMs();
    static bool pedalsStill();
    ~Demo();
    SimulatedBackend& backend() { return backend_; }
    void togglePlug();
    // Brings the set up to the clock's time: plugged in 1.5 s after start. Its pedals move by
    // themselves (pedalsAt at each report's time).
    void step();

    // Pedal positions at time t (seconds): slow, smooth and out of step with each other.
    static void pedalsAt(double t, double& clutch, double& brake, double& gas);
    // For the guided calibration: -1 all pedals released, 0..2 that pedal pressed to the floor
    // (over most of a second, as a foot does) and the others released, -2 moving by themselves.
    // Released and pressed pedals keep a little noise. Thread-safe.
    void pose(int pedal);
    static std::array<double, 3> posedAt(int pedal, double sincePose, double t);

    // The demo set's memory kept in a file ($XDG_STATE_HOME/zentrove/demo-set): loaded into
    // `set`, and saved when it changed (false and a reason when it could not be).
    static std::string memoryFile();
    static void loadMemory(SimulatedPedalSet& set, const std::string& file);
    static bool saveMemory(const SimulatedPedalSet& set, const std::string& file, std::string& lastSaved,
                           std::string& error);

private:
    void run();
    void keepMemory();  // saves, telling a failure on stderr

    Window& window_;
    Clock& clock_;
    std::uint32_t start_;
    bool pluggedIn_ = false;
    SimulatedBackend backend_;
    std::shared_ptr<SimulatedPedalSet> pedals_;
    struct Pose {
        std::atomic<int> pedal{-2};
        std::atomic<std::uint32_t> since{0};
    };
    std::shared_ptr<Pose> pose_ = std::make_shared<Pose>();
    std::string memoryFile_;
    std::string savedImage_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace zentrove

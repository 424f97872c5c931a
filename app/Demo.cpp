#include "app/Demo.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <cmath>
#include <numbers>

#include "pedalset/FeatureReport.h"
#include "platform/AtomicFile.h"
#include "platform/BoundedFile.h"
#include "platform/Messages.h"
#include "platform/Printable.h"
#include "platform/UserFolders.h"

namespace zentrove {

Demo::Demo(Window& window, Clock& clock, bool ownThread, std::string memoryFile, std::uint32_t identity)
    : window_(window), clock_(clock), start_(clock.now()), memoryFile_(std::move(memoryFile)) {
    pedals_ = backend_.addPedalSet(identity, "sim:/pedals0");
    if (!memoryFile_.empty()) {
        loadMemory(*pedals_, memoryFile_);
        savedImage_ = pedals_->memoryImage();
    }
    pedals_->setPlugged(false);
    pedals_->setReportTiming(&clock, ownThread ? reportPeriodMs() : kReportPeriodMs, ownThread);
    // The pedals are where the demo's waves put them at each report's time, or where the guided
    // calibration asked.
    pedals_->setMotion([start = start_, pose = pose_, still = ownThread && pedalsStill()](std::uint32_t now) {
        const double t = still ? 0.0 : static_cast<double>(now - start) / 1000.0;
        if (const int pedal = pose->pedal.load(); pedal != -2)
            return posedAt(pedal, static_cast<double>(now - pose->since.load()) / 1000.0, t);
        std::array<double, 3> p{};
        pedalsAt(t, p[0], p[1], p[2]);
        return p;
    });
    if (ownThread) thread_ = std::thread([this] { run(); });
}

Demo::~Demo() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (!memoryFile_.empty()) keepMemory();
}

std::uint32_t Demo::reportPeriodMs() {
    const char* hz = std::getenv("ZENTROVE_DEMO_HZ");
    if (hz == nullptr || *hz == '\0') return kReportPeriodMs;
    char* end = nullptr;
    const long rate = std::strtol(hz, &end, 10);
    if (*end != '\0' || rate < 1 || rate > 1000) return kReportPeriodMs;
    return static_cast<std::uint32_t>((1000 + rate / 2) / rate);
}

bool Demo::pedalsStill() {
    const char* still = std::getenv("ZENTROVE_DEMO_STILL");
    return still != nullptr && std::strcmp(still, "1") == 0;
}

std::string Demo::memoryFile() { return userStateHome() + "/zentrove/demo-set"; }

void Demo::loadMemory(SimulatedPedalSet& set, const std::string& file) {
    std::string image, error;
    bool missing = false;
    if (!readBoundedFile(file, 4 * 1024 * 1024, image, error, &missing)) {
        // TRANSLATORS: %1 says why the file of the simulated set's memory cannot be read.
        if (!missing) std::fprintf(stderr, "zentrove: %s\n", tr("%1; the demo set starts afresh", printable(error)).c_str());
        return;
    }
    if (!set.loadMemoryImage(image))
        // TRANSLATORS: %1 is the file the simulated set keeps its memory in.
        std::fprintf(stderr, "zentrove: %s\n", tr("%1 is not a simulated set's memory; not used", printable(file)).c_str());
}

bool Demo::saveMemory(const SimulatedPedalSet& set, const std::string& file, std::string& lastSaved, std::string& error) {
    const std::string image = set.memoryImage();
    if (image == lastSaved) return true;
    if (!writeFileAtomically(file, image, error)) return false;
    lastSaved = image;
    return true;
}

void Demo::keepMemory() {
    std::string error;
    if (!saveMemory(*pedals_, memoryFile_, savedImage_, error))
        // TRANSLATORS: %1 says why the file of the simulated set's memory could not be written.
        std::fprintf(stderr, "zentrove: %s\n", tr("the demo set's memory could not be kept: %1", printable(error)).c_str());
}

void Demo::togglePlug() {
    pedals_->setPlugged(!pedals_->plugged());
    window_.postDeviceChange();
    // The demo's thread sleeps while the set is unplugged.
    { std::lock_guard lock(mutex_); }
    cv_.notify_all();
}

void Demo::pedalsAt(double t, double& clutch, double& brake, double& gas) {
    auto wave = [](double x) { return 0.5 - 0.5 * std::cos(x); };
    clutch = wave(t * 2.0 * std::numbers::pi / 7.0);
    brake = std::pow(wave(t * 2.0 * std::numbers::pi / 5.0 + 1.3), 1.5);
    gas = 0.15 + 0.85 * wave(t * 2.0 * std::numbers::pi / 3.0 + 2.1) * wave(t * 2.0 * std::numbers::pi / 11.0);
}

void Demo::pose(int pedal) {
    pose_->since = clock_.now();
    pose_->pedal = pedal;
}

std::array<double, 3> Demo::posedAt(int pedal, double sincePose, double t) {
    // At rest a little above the end stop, trembling by half a percent; pressed, a little short
    // of the floor.
    std::array<double, 3> p{};
    for (int i = 0; i < 3; ++i) {
        const double noise = 0.0025 * (std::sin(t * 47.0 + i) + std::sin(t * 13.0 + 2 * i));
        const double rest = 0.02 + 0.01 * i;
        const double press = std::min(1.0, sincePose / 0.8);
        p[static_cast<std::size_t>(i)] = (i == pedal ? rest + (0.965 - rest) * press : rest) + noise;
    }
    return p;
}

void Demo::step() {
    if (pluggedIn_ || clock_.now() - start_ < 1500) return;
    // Appears like a set plugged in by hand.
    pluggedIn_ = true;
    pedals_->setPlugged(true);
    window_.postDeviceChange();
}

void Demo::run() {
    std::unique_lock lock(mutex_);
    // Wakes to plug the set in; then, while it is plugged in, once a second, so that what the
    // program wrote into the set survives the program; while F5 holds it unplugged, not at all.
    while (!stop_) {
        step();
        if (pluggedIn_ && !memoryFile_.empty()) keepMemory();
        const auto stopped = [this] { return stop_; };
        if (!pluggedIn_) {
            const std::uint32_t since = clock_.now() - start_;
            cv_.wait_for(lock, std::chrono::milliseconds(since < 1500 ? 1500 - since : 1), stopped);
        } else if (pedals_->plugged()) {
            cv_.wait_for(lock, std::chrono::milliseconds(1000), stopped);
        } else {
            cv_.wait(lock, [this] { return stop_ || pedals_->plugged(); });
        }
    }
}

}  // namespace zentrove

#include "app/Demo.h"

#include <chrono>
#include <thread>
#include <cmath>

#include "pedalset/FeatureReport.h"

namespace zentrove {

Demo::Demo(Window& window, Clock& clock, bool ownThread)
    : window_(window), clock_(clock), start_(clock.now()) {
    pedals_ = backend_.addPedalSet(SUPPORTED_VIDPID, "sim:/pedals0");
    pedals_->setPlugged(false);
    pedals_->setReportTiming(&clock, 8, ownThread);
    if (ownThread) thread_ = std::thread([this] { run(); });
}

Demo::~Demo() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void Demo::togglePlug() {
    pedals_->setPlugged(!pedals_->plugged());
    window_.postDeviceChange();
}

void Demo::pedalsAt(double t, double& clutch, double& brake, double& gas) {
    auto wave = [](double x) { return 0.5 - 0.5 * std::cos(x); };
    clutch = wave(t * 2.0 * M_PI / 7.0);
    brake = std::pow(wave(t * 2.0 * M_PI / 5.0 + 1.3), 1.5);
    gas = 0.15 + 0.85 * wave(t * 2.0 * M_PI / 3.0 + 2.1) * wave(t * 2.0 * M_PI / 11.0);
}

void Demo::step() {
    const double t = static_cast<double>(clock_.now() - start_) / 1000.0;
    if (!pluggedIn_ && t >= 1.5) {
        // Appears like a set plugged in by hand.
        pluggedIn_ = true;
        pedals_->setPlugged(true);
        window_.postDeviceChange();
    }
    double c = 0, b = 0, g = 0;
    pedalsAt(t, c, b, g);
    pedals_->setPedals(c, b, g);
}

void Demo::run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        step();
        cv_.wait_for(lock, std::chrono::milliseconds(10));
    }
}

}  // namespace zentrove

#pragma once
// Watches for HID and USB devices coming and going and reports each change. Uses the udev
// monitor where udevd runs; where its events do not arrive (containers, sandboxes) a re-scan
// about once a second notices the set of hidraw devices changing.
#include <functional>
#include <memory>

namespace zentrove {

class HotplugMonitor {
public:
    virtual ~HotplugMonitor() = default;
};

// `onChange` runs on the monitor's own thread. The monitor stops when destroyed.
std::unique_ptr<HotplugMonitor> startHotplugMonitor(std::function<void()> onChange);

}  // namespace zentrove

#pragma once
// Watches for HID and USB devices coming and going and reports each change. Uses the udev
// monitor where udevd runs, and then sleeps until an event; where udevd does not run
// (containers, sandboxes) a rescan every 2 s notices the hidraw devices changing.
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

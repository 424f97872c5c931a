#include "platform/Hotplug.h"

namespace zentrove {
namespace {

class NoMonitor final : public HotplugMonitor {};

}  // namespace

// The window hears of device changes itself (RegisterDeviceNotification in AppWindow.cpp).
std::unique_ptr<HotplugMonitor> startHotplugMonitor(std::function<void()>) { return std::make_unique<NoMonitor>(); }

}  // namespace zentrove

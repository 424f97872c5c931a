#include "platform/Hotplug.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <set>
#include <string>
#include <thread>

#include "platform/linux/Udev.h"

namespace zentrove {
namespace {

std::set<std::string> scanHidraw(udev* u) {
    std::set<std::string> found;
    udevlist::forEachDevice(u, "hidraw", nullptr, [&](udev_device* d) { found.insert(udev_device_get_syspath(d)); });
    return found;
}

class UdevHotplugMonitor final : public HotplugMonitor {
public:
    explicit UdevHotplugMonitor(std::function<void()> onChange) : onChange_(std::move(onChange)) {
        stopFd_ = eventfd(0, EFD_CLOEXEC);
        udev_ = udev_new();
        if (udev_ != nullptr) {
            monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
            if (monitor_ != nullptr) {
                udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr);
                udev_monitor_filter_add_match_subsystem_devtype(monitor_, "usb", nullptr);
                if (udev_monitor_enable_receiving(monitor_) != 0) {
                    udev_monitor_unref(monitor_);
                    monitor_ = nullptr;
                }
            }
            known_ = scanHidraw(udev_);
        }
        thread_ = std::thread([this] { run(); });
    }

    ~UdevHotplugMonitor() override {
        if (stopFd_ >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto n = write(stopFd_, &one, sizeof one);
        }
        if (thread_.joinable()) thread_.join();
        if (monitor_ != nullptr) udev_monitor_unref(monitor_);
        if (udev_ != nullptr) udev_unref(udev_);
        if (stopFd_ >= 0) close(stopFd_);
    }

private:
    void run() {
        if (stopFd_ < 0 || udev_ == nullptr) return;
        while (true) {
            pollfd fds[2] = {{stopFd_, POLLIN, 0}, {-1, POLLIN, 0}};
            if (monitor_ != nullptr) fds[1].fd = udev_monitor_get_fd(monitor_);
            const int n = poll(fds, 2, 1000);
            if (n < 0) continue;
            if (fds[0].revents != 0) return;
            bool changed = false;
            if (fds[1].revents & POLLIN) {
                while (udev_device* d = udev_monitor_receive_device(monitor_)) {
                    udev_device_unref(d);
                    changed = true;
                }
            }
            std::set<std::string> now = scanHidraw(udev_);
            if (now != known_) changed = true;
            known_ = std::move(now);
            if (changed) onChange_();
        }
    }

    std::function<void()> onChange_;
    int stopFd_ = -1;
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    std::set<std::string> known_;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<HotplugMonitor> startHotplugMonitor(std::function<void()> onChange) {
    return std::make_unique<UdevHotplugMonitor>(std::move(onChange));
}

}  // namespace zentrove

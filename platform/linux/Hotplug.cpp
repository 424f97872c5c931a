#include "platform/Hotplug.h"

#include <dirent.h>
#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <set>
#include <string>
#include <thread>

namespace zentrove {
namespace {

// The hidraw nodes there are, by name: one directory read, cheap enough to repeat every 2 s
// (udev's enumeration also lists /sys/bus and /sys/class and makes a device of each node).
std::set<std::string> scanHidraw() {
    std::set<std::string> found;
    DIR* dir = opendir("/sys/class/hidraw");
    if (dir == nullptr) return found;
    while (const dirent* e = readdir(dir))
        if (e->d_name[0] != '.') found.insert(e->d_name);
    closedir(dir);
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
            known_ = scanHidraw();
            // Where udevd runs, its events say when a device comes or goes; only elsewhere
            // (containers, sandboxes) does the thread wake to rescan.
            if (monitor_ != nullptr) {
                udev_queue* queue = udev_queue_new(udev_);
                eventsCome_ = queue != nullptr && udev_queue_get_udev_is_active(queue) != 0;
                if (queue != nullptr) udev_queue_unref(queue);
            }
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
            const int n = poll(fds, 2, eventsCome_ ? -1 : kRescanMs);
            if (n < 0) continue;
            if (fds[0].revents != 0) return;
            bool changed = false;
            if (fds[1].revents & POLLIN) {
                while (udev_device* d = udev_monitor_receive_device(monitor_)) {
                    udev_device_unref(d);
                    changed = true;
                }
            }
            std::set<std::string> now = scanHidraw();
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
    bool eventsCome_ = false;
    // Each wake costs about 0.3 ms of a core on a virtual machine at rest; every 2 s keeps that
    // within 0.02 % of a core, and a set plugged in is still seen within 3 s.
    static constexpr int kRescanMs = 2000;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<HotplugMonitor> startHotplugMonitor(std::function<void()> onChange) {
    return std::make_unique<UdevHotplugMonitor>(std::move(onChange));
}

}  // namespace zentrove

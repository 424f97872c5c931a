#include "platform/linux/HidrawBackend.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "platform/ReportDescriptor.h"
#include "platform/linux/FileLockHolder.h"
#include "platform/linux/Udev.h"

namespace zentrove {
namespace {

// An open hidraw node; closed when the last user (device or reader) lets go of it.
struct Fd {
    int fd;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

class HidrawInputStream final : public InputStream {
public:
    HidrawInputStream(std::shared_ptr<Fd> fd, bool numbered)
        : fd_(std::move(fd)), numbered_(numbered), stopFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~HidrawInputStream() override {
        if (stopFd_ >= 0) close(stopFd_);
    }

    Result read(std::uint8_t* buffer, std::size_t length, std::size_t& transferred) override {
        return take(buffer, length, transferred, true);
    }

    Result readQueued(std::uint8_t* buffer, std::size_t length, std::size_t& transferred) override {
        return take(buffer, length, transferred, false);
    }

    // The kernel keeps the node's reports meanwhile (64, the newest dropped beyond).
    Result rest(std::uint32_t ms) override {
        pollfd p{stopFd_, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(ms));
        return ready > 0 ? Result::Stopped : Result::Empty;
    }

    Time arrival() const override { return arrival_; }

    Result waitForStop() override {
        while (true) {
            pollfd p{stopFd_, POLLIN, 0};
            if (poll(&p, 1, -1) > 0) return Result::Stopped;
            if (errno != EINTR) return Result::Stopped;
        }
    }

    void requestStop() override {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(stopFd_, &one, sizeof one);
    }

private:
    // One report, waiting as long as it takes or not at all; Empty when none is queued.
    Result take(std::uint8_t* buffer, std::size_t length, std::size_t& transferred, bool wait) {
        if (length == 0) return Result::Failed;
        int timeoutMs = 0;
        while (true) {
            pollfd fds[2] = {{stopFd_, POLLIN, 0}, {fd_->fd, POLLIN, 0}};
            const int ready = poll(fds, 2, timeoutMs);
            if (ready < 0) {
                if (errno == EINTR) continue;
                return Result::Failed;
            }
            if (ready == 0) {
                emptyAt_ = std::chrono::steady_clock::now();
                if (!wait) return Result::Empty;
                timeoutMs = -1;  // nothing queued: the next report wakes the reader
                continue;
            }
            if (fds[0].revents != 0) return Result::Stopped;  // the stop wins over pending data
            if (fds[1].revents & POLLIN) {
                if (timeoutMs < 0) emptyAt_ = std::chrono::steady_clock::now();  // it woke us: it came now
                // Unnumbered reports come without an id byte; callers expect one, 0.
                const std::size_t off = numbered_ ? 0 : 1;
                if (off == 1) buffer[0] = 0;
                const ssize_t n = ::read(fd_->fd, buffer + off, length - off);
                if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
                if (n <= 0) return Result::Failed;
                transferred = static_cast<std::size_t>(n) + off;
                // hidraw stamps no report: one that was queued came after the queue was last
                // seen empty, the earliest it can have come.
                arrival_ = emptyAt_ ? *emptyAt_ : std::chrono::steady_clock::now();
                return Result::Report;
            }
            if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) return Result::Failed;
        }
    }

    std::shared_ptr<Fd> fd_;
    bool numbered_;
    int stopFd_;
    std::optional<Time> emptyAt_;  // when the queue was last seen empty
    Time arrival_;
};

class HidrawDevice final : public HidDevice {
public:
    // hidraw's own limit on a report.
    static constexpr std::size_t kMaxReport = 4096;

    HidrawDevice(std::shared_ptr<Fd> fd, const TopLevelCollection& tlc)
        : fd_(std::move(fd)), caps_(tlc.caps), numbered_(tlc.numberedReports) {}

    HidCaps caps() const override { return caps_; }

    HidResult setFeature(const std::uint8_t* data, std::size_t length) override {
        // The length is encoded in the ioctl's request number, so it has to be bounded before
        // HIDIOCSFEATURE is built from it.
        if (length == 0 || length > kMaxReport) return HidResult::failed(EINVAL);
        // The ioctl may write into its argument; the caller's buffer is const.
        std::vector<std::uint8_t> buf(data, data + length);
        const int n = ioctl(fd_->fd, HIDIOCSFEATURE(length), buf.data());
        if (n < 0) return HidResult::failed(errno);
        // A count other than length means the report did not go through whole; it is reported as
        // EMSGSIZE, since errno says nothing after a call that succeeded.
        return static_cast<std::size_t>(n) == length ? HidResult::ok() : HidResult::failed(EMSGSIZE);
    }

    HidResult getFeature(std::uint8_t* data, std::size_t length) override {
        if (length == 0 || length > kMaxReport) return HidResult::failed(EINVAL);
        // data[0] must hold the wanted report id on entry; the kernel reads it from there and then
        // overwrites the buffer with the answer.
        const int n = ioctl(fd_->fd, HIDIOCGFEATURE(length), data);
        if (n < 0) return HidResult::failed(errno);
        // The count includes the id byte; a report with nothing behind its id is no answer.
        if (n <= 1) return HidResult::failed(ENODATA);
        // Clears what the answer did not fill, so old caller bytes can't pass for device data:
        // with length 8 and n 5, bytes 5 to 7 become 0. The min keeps the start of the fill within
        // the buffer.
        std::fill(data + std::min<std::size_t>(static_cast<std::size_t>(n), length), data + length, std::uint8_t{0});
        return HidResult::ok();
    }

    HidResult writeOutput(const std::uint8_t* data, std::size_t length, std::uint32_t timeoutMs) override {
        pollfd p{fd_->fd, POLLOUT, 0};
        // The node is non-blocking, so the wait for room happens here, not in write. No room
        // within the timeout gives ETIMEDOUT, and an event without POLLOUT is taken as the device
        // being gone.
        const int ready = poll(&p, 1, static_cast<int>(timeoutMs));
        if (ready < 0) return HidResult::failed(errno);
        if (ready == 0) return HidResult::failed(ETIMEDOUT);
        if (!(p.revents & POLLOUT)) return HidResult::failed(ENODEV);
        const ssize_t n = ::write(fd_->fd, data, length);
        if (n < 0) return HidResult::failed(errno);
        return static_cast<std::size_t>(n) == length ? HidResult::ok() : HidResult::failed(EMSGSIZE);
    }

    std::unique_ptr<InputStream> openInputStream() override {
        return std::make_unique<HidrawInputStream>(fd_, numbered_);
    }

    // flock on the open node: its inode is the one every process opens as /dev/hidrawN.
    HidResult lock(bool exclusive) override {
        if (flock(fd_->fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return HidResult::ok();
        const int error = errno;
        if (error != EWOULDBLOCK) return HidResult::failed(error);
        const std::string holder = flockHolderOf(fd_->fd);
        // TRANSLATORS: who holds the pedal set when nothing names the holder, shown as in
        // "The pedal set is in use by another program (another program)".
        return HidResult::failed(EWOULDBLOCK, holder.empty() ? tr("another program") : holder);
    }

private:
    std::shared_ptr<Fd> fd_;
    HidCaps caps_;
    bool numbered_;
};

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// HID_ID=0003:0000046D:0000C283 -> vendor 0x046D, product 0xC283.
int hidrawNumber(const std::string& node) {
    // The number serves as a sort key: "/dev/hidraw10" gives 10 and so sorts behind
    // "/dev/hidraw2", which comparing text would reverse. A path without "hidraw" gives 0.
    const auto pos = node.find("hidraw");
    return pos == std::string::npos ? 0 : std::atoi(node.c_str() + pos + 6);
}

class Backend final : public HidrawBackend {
public:
    std::vector<HidDeviceInfo> enumerate() override {
        std::vector<HidDeviceInfo> out;
        udev* u = udev_new();
        if (u == nullptr) return out;
        udevlist::forEachDevice(u, "hidraw", nullptr, [&](udev_device* dev) {
            const char* node = udev_device_get_devnode(dev);
            udev_device* hid = udev_device_get_parent_with_subsystem_devtype(dev, "hid", nullptr);
            std::uint32_t identity = 0;
            if (node == nullptr || hid == nullptr || !udevlist::hidIdentity(hid, identity)) return;
            const std::string syspath = udev_device_get_syspath(hid);
            const ParsedDescriptor parsed = parseReportDescriptor(readFile(syspath + "/report_descriptor"));
            if (!parsed.valid || parsed.gameController() == nullptr) return;
            const char* name = udev_device_get_property_value(hid, "HID_NAME");
            const int accessError = access(node, R_OK | W_OK) == 0 ? 0 : errno;
            out.push_back({identity, node, name != nullptr ? name : "", accessError, parsed.gameController()->featureReports});
        });
        udev_unref(u);
        std::sort(out.begin(), out.end(), [](const HidDeviceInfo& a, const HidDeviceInfo& b) {
            return hidrawNumber(a.path) < hidrawNumber(b.path);
        });
        return out;
    }

    std::shared_ptr<HidDevice> open(const std::string& path) override {
        // Cleared first, so lastOpenDenied speaks of the latest open alone. It stays false when
        // the node opens but is then rejected below.
        denied_ = false;
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            denied_ = errno == EACCES || errno == EPERM;
            return nullptr;
        }
        // From here the handle owns the descriptor, and each early return below closes it.
        auto handle = std::make_shared<Fd>(fd);
        int size = 0;
        hidraw_report_descriptor rd{};
        if (ioctl(fd, HIDIOCGRDESCSIZE, &size) < 0 || size <= 0 || size > HID_MAX_DESCRIPTOR_SIZE) return nullptr;
        // HIDIOCGRDESC copies as many bytes as this field asks for, so it must be set from the
        // checked size before the call.
        rd.size = static_cast<__u32>(size);
        if (ioctl(fd, HIDIOCGRDESC, &rd) < 0) return nullptr;
        const ParsedDescriptor parsed = parseReportDescriptor({rd.value, rd.size});
        const TopLevelCollection* tlc = parsed.valid ? parsed.gameController() : nullptr;
        if (tlc == nullptr) return nullptr;
        return std::make_shared<HidrawDevice>(handle, *tlc);
    }

    bool lastOpenDenied() const override { return denied_; }

private:
    std::atomic<bool> denied_{false};
};

}  // namespace

std::unique_ptr<HidrawBackend> makeHidrawBackend() { return std::make_unique<Backend>(); }

std::unique_ptr<HidBackend> makeSystemHidBackend() { return makeHidrawBackend(); }

}  // namespace zentrove

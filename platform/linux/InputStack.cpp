/*
 * Finds the HID devices with a given identity through udev, gathers what the kernel shows of their
 * hidraw, event and joystick nodes, and reads or writes axis ranges and joystick corrections by
 * ioctl. A caller starts with find, whose facts carry the node paths, names and device numbers
 * that later calls need. Reading opens a node by path for that one call. Changing goes through
 * openToChange, which checks that the path still leads to the same device and hands back an object
 * bound to the open descriptor. Errors come back as errno values or as text for the user.
 */
#include "platform/InputStack.h"

#include <fcntl.h>
#include <linux/input.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/BoundedFile.h"
#include "platform/Messages.h"
#include "platform/linux/Udev.h"

namespace zentrove {
namespace {

constexpr std::size_t kMaxAttribute = 64 * 1024;

// A missing attribute and an empty one both give "". Sysfs ends its values with a newline, so
// "Pedals \n" becomes "Pedals". The result is a copy, because libudev owns the string it returns
// and frees it with the device.
std::string attribute(udev_device* d, const char* name) {
    const char* v = udev_device_get_sysattr_value(d, name);
    std::string s = v != nullptr ? v : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// Copies names and values out of libudev's list, which lives only as long as the device; a
// property without a value is kept as "".
std::map<std::string, std::string> properties(udev_device* d) {
    std::map<std::string, std::string> out;
    for (udev_list_entry* e = udev_device_get_properties_list_entry(d); e != nullptr; e = udev_list_entry_get_next(e)) {
        const char* name = udev_list_entry_get_name(e);
        const char* value = udev_list_entry_get_value(e);
        if (name != nullptr) out[name] = value != nullptr ? value : "";
    }
    return out;
}

// HID_ID=0003:0000046D:0000C283
class Fd {
public:
    // Takes ownership of the descriptor, and accepts a negative one so that callers can wrap the
    // result of open first and test it afterwards. Copying is deleted because two owners would
    // close the same number twice.
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// O_NOFOLLOW makes a symbolic link as last path component fail with ELOOP instead of opening its
// target.
int openForReading(const std::string& node) { return ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW); }

// Always returns false, so that a failing caller can store the error and leave in one statement.
bool fail(int& error, int e) {
    error = e;
    return false;
}

// The ioctls, on an open node.
bool absRead(int fd, const std::vector<int>& codes, std::map<int, AbsInfo>& infos, int& error) {
    for (int code : codes) {
        // The code becomes part of the ioctl's request number, so it must be in range before
        // EVIOCGABS is formed. When a later code fails, the entries already read stay in infos.
        if (code < 0 || code > ABS_MAX) return fail(error, EINVAL);
        input_absinfo a{};
        if (ioctl(fd, EVIOCGABS(code), &a) < 0) return fail(error, errno);
        infos[code] = {a.value, a.minimum, a.maximum, a.fuzz, a.flat, a.resolution};
    }
    return true;
}

// EVIOCSABS replaces the axis's whole record, its current value included. To change only flat or
// fuzz, start from what absRead gave and alter that one field.
bool absWrite(int fd, int code, const AbsInfo& info, int& error) {
    if (code < 0 || code > ABS_MAX) return fail(error, EINVAL);
    const input_absinfo a{info.value, info.minimum, info.maximum, info.fuzz, info.flat, info.resolution};
    if (ioctl(fd, EVIOCSABS(code), &a) < 0) return fail(error, errno);
    return true;
}

// State is touched only after all three ioctls have succeeded, so a failure leaves the caller's
// copy as it was. Entry i of corrections belongs to the axis in entry i of axisCodes.
bool jsRead(int fd, JsState& state, int& error) {
    std::uint8_t axes = 0;
    if (ioctl(fd, JSIOCGAXES, &axes) < 0) return fail(error, errno);
    std::uint8_t map[ABS_CNT] = {};
    if (ioctl(fd, JSIOCGAXMAP, map) < 0) return fail(error, errno);
    // The driver copies one correction per axis, whatever size the request names.
    js_corr corr[ABS_CNT] = {};
    if (ioctl(fd, JSIOCGCORR, corr) < 0) return fail(error, errno);
    // The count is a byte and could say up to 255, while both arrays hold ABS_CNT entries.
    const std::size_t n = std::min<std::size_t>(axes, ABS_CNT);
    state.axisCodes.assign(map, map + n);
    state.corrections.clear();
    for (std::size_t i = 0; i < n; ++i) {
        JsCorrection c;
        for (std::size_t k = 0; k < 8; ++k) c.coef[k] = corr[i].coef[k];
        c.precision = corr[i].prec;
        c.type = corr[i].type;
        state.corrections.push_back(c);
    }
    return true;
}

// Writes the corrections alone; axisCodes is neither sent nor compared. A state saved with three
// axes is refused with EINVAL on a node that now has two.
bool jsWrite(int fd, const JsState& state, int& error) {
    std::uint8_t axes = 0;
    if (ioctl(fd, JSIOCGAXES, &axes) < 0) return fail(error, errno);
    // The driver reads as many corrections as the node has axes: never fewer than that.
    if (state.corrections.size() != axes) return fail(error, EINVAL);
    js_corr corr[ABS_CNT] = {};
    for (std::size_t i = 0; i < state.corrections.size() && i < ABS_CNT; ++i) {
        for (std::size_t k = 0; k < 8; ++k) corr[i].coef[k] = state.corrections[i].coef[k];
        corr[i].prec = state.corrections[i].precision;
        corr[i].type = state.corrections[i].type;
    }
    if (ioctl(fd, JSIOCSCORR, corr) < 0) return fail(error, errno);
    return true;
}

// Keeps the descriptor that openToChange checked, so each read and write reaches that same device
// even if the path is given to another one meanwhile.
class OpenedNode final : public InputStack::NodeToChange {
public:
    explicit OpenedNode(int fd) : fd_(fd) {}
    bool readAbs(const std::vector<int>& codes, std::map<int, AbsInfo>& infos, int& error) override {
        return absRead(fd_.get(), codes, infos, error);
    }
    bool writeAbs(int code, const AbsInfo& info, int& error) override { return absWrite(fd_.get(), code, info, error); }
    bool readJs(JsState& state, int& error) override { return jsRead(fd_.get(), state, error); }
    bool writeJs(const JsState& state, int& error) override { return jsWrite(fd_.get(), state, error); }

private:
    Fd fd_;
};

class SystemInputStack final : public InputStack {
public:
    // Returns an empty list both when udev cannot be opened and when nothing matches. Several
    // devices may share the identity, and each gets its own entry.
    std::vector<HidFacts> find(std::uint32_t identity) override {
        std::vector<HidFacts> out;
        udev* u = udev_new();
        if (u == nullptr) return out;
        udevlist::forEachDevice(u, "hid", nullptr, [&](udev_device* hid) {
            std::uint32_t ids = 0;
            if (udevlist::hidIdentity(hid, ids) && ids == identity) out.push_back(describe(u, hid));
        });
        udev_unref(u);
        return out;
    }

    // The effective id is the one the kernel goes by when this process opens a file.
    std::uint32_t userId() override { return geteuid(); }

    // The time is in nanoseconds since the epoch: 2 s and 5 ns give 2000000005. Only a regular
    // file's text is read, so a directory or a pipe yields just its existence and time. A failed
    // read is not reported; the stamp still says that the file exists.
    FileStamp file(const std::string& path) override {
        FileStamp s;
        struct stat st{};
        if (stat(path.c_str(), &st) != 0) return s;
        s.exists = true;
        s.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        std::string error;
        if (S_ISREG(st.st_mode)) readBoundedFile(path, kMaxAttribute, s.text, error);
        return s;
    }

    bool readAbs(const std::string& node, const std::vector<int>& codes, std::map<int, AbsInfo>& infos, int& error) override {
        Fd fd(openForReading(node));
        if (fd.get() < 0) return fail(error, errno);
        return absRead(fd.get(), codes, infos, error);
    }

    bool readJs(const std::string& node, JsState& state, int& error) override {
        Fd fd(openForReading(node));
        if (fd.get() < 0) return fail(error, errno);
        return jsRead(fd.get(), state, error);
    }

    // Returns null with the reason in why, or a node that passed two checks: its device number,
    // then its USB ids or name.
    std::unique_ptr<NodeToChange> openToChange(const InputNodeFacts& node, const InputDeviceFacts& device,
                                               std::uint32_t identity, std::string& why) override {
        const int fd = ::open(node.path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
        if (fd < 0) {
            // TRANSLATORS: these follow an input node's path and a colon ("/dev/input/event5: ");
            // %1 is the system's reason.
            why = tr("cannot be opened for writing (%1)", std::strerror(errno));
            return nullptr;
        }
        // Owns the descriptor from here on, so the early returns below close it.
        auto opened = std::make_unique<OpenedNode>(fd);
        // The node may have gone and its name come to another device since udev listed it.
        struct stat st{};
        if (fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_rdev) != node.devnum) {
            why = tr("is another device now than the set's (its device number changed); left as it is");
            return nullptr;
        }
        const auto slash = node.path.rfind('/');
        const std::string name = node.path.substr(slash == std::string::npos ? 0 : slash + 1);
        if (name.starts_with("event")) {
            input_id id{};
            // Identity holds the vendor in its low 16 bits and the product in the high ones:
            // 0xC283046D is vendor 0x046D, product 0xC283.
            if (ioctl(fd, EVIOCGID, &id) < 0 || id.vendor != (identity & 0xFFFF) || id.product != (identity >> 16)) {
                why = tr("is not the set's event node (its USB ids differ); left as it is");
                return nullptr;
            }
        } else {
            char said[256] = {};
            // The request is one byte shorter than the zeroed buffer, so the name is terminated
            // even when the driver cuts it off.
            if (ioctl(fd, JSIOCGNAME(sizeof said - 1), said) < 0 || device.name != said) {
                why = tr("is not the set's joystick node (its name differs); left as it is");
                return nullptr;
            }
        }
        return opened;
    }

private:
    HidFacts describe(udev* u, udev_device* hid) {
        HidFacts h;
        h.syspath = udev_device_get_syspath(hid);
        std::string text, error;
        // If the descriptor cannot be read, it stays empty and the rest of the facts are still
        // gathered.
        if (readBoundedFile(h.syspath + "/report_descriptor", 4096, text, error)) h.descriptor.assign(text.begin(), text.end());
        udevlist::forEachDevice(u, "hidraw", hid, [&](udev_device* d) {
            // The first hidraw node with a device path is kept; further ones are ignored.
            if (const char* node = udev_device_get_devnode(d); node != nullptr && h.hidraw.empty()) h.hidraw = node;
        });
        std::vector<std::pair<std::string, InputNodeFacts>> nodes;  // parent syspath, node
        udevlist::forEachDevice(u, "input", hid, [&](udev_device* d) {
            // The input subsystem lists two kinds of entry here: nodes such as event5, which have
            // a path under /dev, and the input devices above them, which have none but do have
            // capabilities.
            if (const char* node = udev_device_get_devnode(d)) {
                InputNodeFacts n;
                n.path = node;
                n.properties = properties(d);
                n.devnum = udev_device_get_devnum(d);
                struct stat st{};
                if (stat(node, &st) == 0) {
                    n.statted = true;
                    n.mode = st.st_mode & 07777;
                    n.uid = st.st_uid;
                    n.gid = st.st_gid;
                }
                n.accessError = access(node, R_OK) == 0 ? 0 : errno;
                udev_device* parent = udev_device_get_parent_with_subsystem_devtype(d, "input", nullptr);
                nodes.emplace_back(parent != nullptr ? udev_device_get_syspath(parent) : "", std::move(n));
            } else if (udev_device_get_sysattr_value(d, "capabilities/ev") != nullptr) {
                InputDeviceFacts in;
                in.syspath = udev_device_get_syspath(d);
                in.name = attribute(d, "name");
                in.modalias = attribute(d, "modalias");
                in.ev = attribute(d, "capabilities/ev");
                in.abs = attribute(d, "capabilities/abs");
                in.key = attribute(d, "capabilities/key");
                in.rel = attribute(d, "capabilities/rel");
                in.props = attribute(d, "properties");
                in.properties = properties(d);
                h.inputs.push_back(std::move(in));
            }
        });
        // Nodes are matched to their devices only now, since the listing may name a node before
        // its parent. One whose parent is not among the inputs is dropped.
        for (auto& [parent, node] : nodes)
            for (InputDeviceFacts& in : h.inputs)
                if (in.syspath == parent) in.nodes.push_back(std::move(node));
        return h;
    }
};

}  // namespace

// The object keeps no state between calls: find opens and releases its own udev context.
std::unique_ptr<InputStack> makeSystemInputStack() { return std::make_unique<SystemInputStack>(); }

}  // namespace zentrove

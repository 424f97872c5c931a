/*
 * Puts a fake input device into the test bed's sysfs tree and answers the ioctls a program makes
 * on its event and js nodes. The constructor builds the device first and then its nodes, handing
 * umockdev a heap-allocated context per node. A request travels from umockdev through the onIoctl
 * callback to serve(), which reads or changes the axis values and corrections and completes the
 * client. A mutex guards that state, because requests arrive on another thread than the test's own
 * calls. Tests look at the recorded writes afterwards, and can run the code under test in an
 * unprivileged child process.
 */
#include "support/EmulatedInput.h"
#include "support/Joydev.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <linux/input.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <umockdev.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace zentrove::test {

// Context for one device node, passed to the callback as a raw pointer, so its address must stay
// the same until the handler is detached. The EmulatedInput in `owner` deletes it; `js` decides
// which family of ioctls the node answers.
struct EmulatedInput::Node {
    EmulatedInput* owner = nullptr;
    bool js = false;
    std::string devnode;
    UMockdevIoctlBase* handler = nullptr;
};

namespace {

// Keeps the low 16 bits and pads to four uppercase digits, so 0x1 becomes "0001".
std::string hex4(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", v & 0xFFFF);
    return b;
}

// The kernel's input modalias: input:b0003v1209p0001e0111-e0,3,kra0,1,2,mlsfw
template <std::size_t N>
std::string codes(char letter, const std::bitset<N>& bits) {
    // The letter is written even when no bit is set, so an empty set gives a bare "k"; bits 0, 1
    // and 2 with 'a' give "a0,1,2,", trailing comma included.
    std::string out(1, letter);
    for (std::size_t i = 0; i < N; ++i)
        if (bits.test(i)) {
            char b[8];
            std::snprintf(b, sizeof b, "%zx,", i);
            out += b;
        }
    return out;
}

std::string modalias(const EmulatedInput::Setup& s) {
    return "input:b0003v" + hex4(s.vendor) + "p" + hex4(s.product) + "e0111-" + codes('e', s.caps.ev) + codes('k', s.caps.key) +
           codes('r', s.caps.rel) + codes('a', s.caps.abs) + "mlsfw";
}

// Declared ahead because the constructor connects it as a signal handler before its definition.
int onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* data);

}  // namespace

// Forks, runs `f` in the child and brings its text back through a pipe and its status back as the
// exit code. Only the low 8 bits of the status survive, so 256 would arrive as 0. Exit codes 90
// (privileges not dropped) and 91 (text not fully written) come from this function itself.
ChildOutcome asNobody(const std::function<ChildOutcome()>& f) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {-1, "no pipe"};
    const pid_t child = fork();
    if (child < 0) return {-1, "no fork"};
    if (child == 0) {
        close(pipeFds[0]);
        // Groups go first and the uid last, since after setuid() the process may no longer change
        // its groups. A test not running as root keeps its own identity.
        if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
        const ChildOutcome r = f();
        const ssize_t n = write(pipeFds[1], r.out.data(), r.out.size());
        // _exit() skips the exit handlers and the stdio buffers the child inherited, which belong
        // to the parent's run.
        _exit(n == static_cast<ssize_t>(r.out.size()) ? r.status : 91);
    }
    // Without this close the parent would itself hold a write end, and the read loop below would
    // never see end of file.
    close(pipeFds[1]);
    std::string out;
    char buf[4096];
    // Reads to the end before waiting: a text larger than the pipe's buffer would otherwise block
    // the child in write() and the parent in waitpid().
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    // A child ended by a signal has no exit code; it gives -1 with the text received so far.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return {-1, out};
    return {WEXITSTATUS(status), out};
}

EmulatedInput::EmulatedInput(EmulatedHidraw& bed, const EmulatedHidraw::Node* hid, const Setup& setup, int number)
    : bed_(bed), setup_(setup), number_(number) {
    UMockdevTestbed* tb = bed.testbed();
    const std::string parent = hid != nullptr ? bed.hidSyspath(*hid) : "";
    const std::string name = "input" + std::to_string(number);
    const std::string ev = formatCapabilityBits(setup.caps.ev), abs = formatCapabilityBits(setup.caps.abs),
                      key = formatCapabilityBits(setup.caps.key), rel = formatCapabilityBits(setup.caps.rel),
                      props = formatCapabilityBits(setup.caps.props), alias = modalias(setup);
    // The variable arguments are two lists, each closed by a nullptr: sysfs attributes first, then
    // uevent properties. A null parent puts the device at the top level.
    gchar* path = umockdev_testbed_add_device(
        tb, "input", name.c_str(), parent.empty() ? nullptr : parent.c_str(), "name", setup.name.c_str(), "modalias",
        alias.c_str(), "capabilities/ev", ev.c_str(), "capabilities/abs", abs.c_str(), "capabilities/key", key.c_str(),
        "capabilities/rel", rel.c_str(), "capabilities/msc", "0", "capabilities/sw", "0", "properties", props.c_str(),
        "id/bustype", "0003", "id/vendor", hex4(setup.vendor).c_str(), "id/product", hex4(setup.product).c_str(),
        "id/version", "0111", nullptr, "PRODUCT", "3/1209/1/111", nullptr);
    if (path == nullptr) throw std::runtime_error("cannot add " + name);
    syspath_ = path;
    g_free(path);

    mkdir((bed.root() + "/dev/input").c_str(), 0755);
    auto addNode = [&](bool js, const std::string& nodeName, std::uint32_t mode, std::uint32_t group,
                       const std::map<std::string, std::string>& udev) {
        const std::string devnode = "/dev/input/" + nodeName;
        // Owns the text that the pointer array below refers to. The pointers are taken only once
        // this vector has stopped growing, as growth would move the strings.
        std::vector<std::string> kept = {"DEVNAME", devnode};
        for (const auto& [k, v] : udev) kept.insert(kept.end(), {k, v});
        // The interface takes non-const strings it does not change.
        std::vector<gchar*> properties;
        for (std::string& text : kept) properties.push_back(text.data());
        properties.push_back(nullptr);
        gchar* noAttributes[] = {nullptr};
        gchar* p = umockdev_testbed_add_devicev(tb, "input", nodeName.c_str(), syspath_.c_str(), noAttributes, properties.data());
        g_free(p);
        const std::string file = bed.root() + devnode;
        unlink(file.c_str());
        const int fd = open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) close(fd);
        // chmod() sets the exact mode, which open() would have cut by the umask. Giving the file
        // to uid 0 needs the right to do so; without it the constructor throws.
        if (chown(file.c_str(), 0, group) != 0 || chmod(file.c_str(), mode) != 0) throw std::runtime_error("cannot set up " + file);
        auto* node = new Node{this, js, devnode, umockdev_ioctl_base_new()};
        g_signal_connect(node->handler, "handle-ioctl", G_CALLBACK(&onIoctl), node);
        GError* error = nullptr;
        if (!umockdev_testbed_attach_ioctl(tb, devnode.c_str(), node->handler, &error)) {
            g_clear_error(&error);
            throw std::runtime_error("cannot attach to " + devnode);
        }
        // An unprivileged child must reach the node's socket even when it may not open the node.
        for (const std::string& d : {bed.root() + "/ioctl", bed.root() + "/ioctl/dev", bed.root() + "/ioctl/dev/input"})
            chmod(d.c_str(), 0755);
        // Connecting to a Unix socket takes write permission on it, so that a refused open comes
        // from the node's own mode and not from here.
        chmod((bed.root() + "/ioctl" + devnode).c_str(), 0777);
        nodes_.push_back(node);
        return devnode;
    };
    event_ = addNode(false, "event" + std::to_string(number), setup.eventMode, setup.eventGroup, setup.udev);
    if (setup.js) {
        // joydev's correction at connect, from the axes' ranges, fuzz and flat.
        for (const auto& [code, a] : setup.axes) {
            // Position i in jsAxes_ and in corrections_ means the same axis; the map yields the
            // codes in ascending order.
            jsAxes_.push_back(static_cast<std::uint8_t>(code));
            corrections_.push_back(joydevConnectCorrection(a.minimum, a.maximum, a.fuzz, a.flat));
        }
        js_ = addNode(true, "js" + std::to_string(number), setup.jsMode, setup.eventGroup, {});
    }
}

// Detaches before freeing, because the handler's callback holds the Node pointer. The bed must
// outlive this object, as it is used here.
EmulatedInput::~EmulatedInput() {
    for (Node* n : nodes_) {
        umockdev_testbed_detach_ioctl(bed_.testbed(), n->devnode.c_str(), nullptr);
        g_object_unref(n->handler);
        delete n;
    }
}

std::vector<EmulatedInput::AbsWrite> EmulatedInput::absWrites() const {
    std::lock_guard lock(mutex_);
    return absWrites_;
}

std::vector<std::vector<JsCorrection>> EmulatedInput::jsWrites() const {
    std::lock_guard lock(mutex_);
    return jsWrites_;
}

// An unknown code gives a default AbsInfo and adds no entry.
AbsInfo EmulatedInput::axis(int code) const {
    std::lock_guard lock(mutex_);
    const auto it = setup_.axes.find(code);
    return it == setup_.axes.end() ? AbsInfo{} : it->second;
}

// Changes what later EVIOCGABS calls return and sends no input event. An unknown code gets a new
// entry, while the js node's axis list stays as built.
void EmulatedInput::setValue(int code, std::int32_t value) {
    std::lock_guard lock(mutex_);
    setup_.axes[code].value = value;
}

// Matches the request by node kind, then by type, number and size. Each path ends in done(), which
// completes the client once and returns true; refusals are reported as errno values, not as an
// unhandled request.
bool EmulatedInput::serve(Node& n, UMockdevIoctlClient* client) {
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    // Fetches `len` bytes of the caller's argument, or gives nullptr when they cannot be reached,
    // which the callers turn into EFAULT.
    auto resolve = [&](std::size_t len) -> UMockdevIoctlData* {
        GError* error = nullptr;
        UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, len, &error);
        g_clear_error(&error);
        return d;
    };
    auto done = [&](long result, int error) {
        umockdev_ioctl_client_complete(client, result, error);
        return true;
    };
    const unsigned nr = _IOC_NR(request);
    std::lock_guard lock(mutex_);
    if (!n.js && request == EVIOCGID) {
        const input_id id{0x0003, setup_.vendor, setup_.product, 0x0111};
        UMockdevIoctlData* d = resolve(sizeof id);
        if (d == nullptr) return done(-1, EFAULT);
        std::memcpy(d->data, &id, sizeof id);
        return done(0, 0);
    }
    // Compares type and number only, because the request also encodes the caller's buffer size.
    if (n.js && _IOC_TYPE(request) == 'j' && _IOC_NR(request) == _IOC_NR(JSIOCGNAME(0))) {  // the name, cut to fit
        const std::size_t room = _IOC_SIZE(request);
        UMockdevIoctlData* d = resolve(room);
        if (d == nullptr) return done(-1, EFAULT);
        // Counts the terminator: "Emulated pedal set" gives 19 in a large buffer, but a buffer of
        // 8 receives "Emulated" with no terminator.
        const std::size_t length = std::min(room, setup_.name.size() + 1);
        std::memcpy(d->data, setup_.name.c_str(), length);
        return done(static_cast<long>(length), 0);
    }
    if (!n.js && _IOC_TYPE(request) == 'E' && _IOC_SIZE(request) == sizeof(input_absinfo)) {
        // The axis code is added to the base number, so code 2 is read with 0x42 and written with
        // 0xc2.
        if (_IOC_DIR(request) == _IOC_READ && nr >= 0x40 && nr < 0x40 + ABS_CNT) {  // EVIOCGABS
            const auto it = setup_.axes.find(static_cast<int>(nr - 0x40));
            const AbsInfo a = it == setup_.axes.end() ? AbsInfo{} : it->second;
            const input_absinfo info{a.value, a.minimum, a.maximum, a.fuzz, a.flat, a.resolution};
            UMockdevIoctlData* d = resolve(sizeof info);
            if (d == nullptr) return done(-1, EFAULT);
            std::memcpy(d->data, &info, sizeof info);
            return done(0, 0);
        }
        if (_IOC_DIR(request) == _IOC_WRITE && nr >= 0xc0 && nr < 0xc0 + ABS_CNT) {  // EVIOCSABS
            const int code = static_cast<int>(nr - 0xc0);
            UMockdevIoctlData* d = resolve(sizeof(input_absinfo));
            if (d == nullptr) return done(-1, EFAULT);
            // Refused before anything is recorded, so absWrites_ holds accepted writes only.
            if (setup_.axes.count(code) == 0) return done(-1, EINVAL);
            input_absinfo info{};
            std::memcpy(&info, d->data, sizeof info);
            const AbsInfo a{info.value, info.minimum, info.maximum, info.fuzz, info.flat, info.resolution};
            absWrites_.push_back({code, a});
            // The js corrections are not recomputed from the new range or flat; they change only
            // through JSIOCSCORR.
            setup_.axes[code] = a;
            return done(0, 0);
        }
    }
    if (n.js && _IOC_TYPE(request) == 'j') {
        // Three axes take 3 × 36 = 108 bytes, although the request number names the 36 of a single
        // js_corr.
        const std::size_t corrections = corrections_.size() * sizeof(js_corr);
        if (request == JSIOCGAXES) {
            UMockdevIoctlData* d = resolve(1);
            if (d == nullptr) return done(-1, EFAULT);
            d->data[0] = static_cast<guint8>(jsAxes_.size());
            return done(0, 0);
        }
        if (request == JSIOCGAXMAP) {
            UMockdevIoctlData* d = resolve(ABS_CNT);
            if (d == nullptr) return done(-1, EFAULT);
            // Entries past the last axis read as 0, which is also the code of ABS_X, so a reader
            // needs the count from JSIOCGAXES.
            std::memset(d->data, 0, ABS_CNT);
            std::memcpy(d->data, jsAxes_.data(), jsAxes_.size());
            return done(0, 0);
        }
        // The driver moves one correction per axis, whatever size the request names.
        if (request == JSIOCGCORR || request == JSIOCSCORR) {
            UMockdevIoctlData* d = resolve(corrections);
            if (d == nullptr) return done(-1, EFAULT);
            std::vector<js_corr> raw(corrections_.size());
            if (request == JSIOCGCORR) {
                for (std::size_t i = 0; i < raw.size(); ++i) {
                    for (int k = 0; k < 8; ++k) raw[i].coef[k] = corrections_[i].coef[static_cast<std::size_t>(k)];
                    raw[i].prec = corrections_[i].precision;
                    raw[i].type = corrections_[i].type;
                }
                std::memcpy(d->data, raw.data(), corrections);
            } else {
                std::memcpy(raw.data(), d->data, corrections);
                for (std::size_t i = 0; i < raw.size(); ++i) {
                    for (int k = 0; k < 8; ++k) corrections_[i].coef[static_cast<std::size_t>(k)] = raw[i].coef[k];
                    corrections_[i].precision = raw[i].prec;
                    corrections_[i].type = raw[i].type;
                }
                // Stores a snapshot of all axes per write, including those the caller left
                // unchanged.
                jsWrites_.push_back(corrections_);
            }
            return done(0, 0);
        }
    }
    // Other requests end here, including an event ioctl sent to the js node or the reverse.
    return done(-1, ENOTTY);
}

namespace {

// `data` is the Node given to g_signal_connect(); TRUE tells umockdev that the request was
// handled.
int onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* data) {
    auto* node = static_cast<EmulatedInput::Node*>(data);
    return node->owner->serve(*node, client) ? TRUE : FALSE;
}

}  // namespace

}  // namespace zentrove::test

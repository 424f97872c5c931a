/*
 * Emulates Linux hidraw nodes in a umockdev test bed, so that code using real file calls talks to
 * a simulated pedal set. Adding a node builds its sysfs branch, a FIFO as its device file and a
 * handler for ioctl, read and write. Reports wait in a queue of the node, while bytes in the FIFO
 * merely make its descriptor poll readable. Tests change nodes from their own thread and umockdev
 * calls the handlers on its worker, so mutex_ guards queues and counters, and cv_ tells waiters of
 * progress. Time comes from deliverDue or from a real-time thread.
 */
#include "EmulatedHidraw.h"

#include "pedalset/FeatureReport.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <umockdev.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace zentrove::test {

// One emulated node with its settings, faults and counters. nodes_ holds it by pointer, so its
// address stays the same while the signal handlers and client callbacks carry it as their data.
class EmulatedHidraw::Node {
public:
    EmulatedHidraw* bed = nullptr;
    NodeSetup setup;
    std::string usbName, usbPath, interfacePath, hidPath, rawPath;
    std::string devnode;   // /dev/hidrawN as the program sees it
    std::string nodePath;  // the FIFO in the test bed
    // A reference owned by the node; the destructor detaches it from the test bed before dropping
    // it.
    UMockdevIoctlBase* handler = nullptr;
    // The test bed's own end of the FIFO, for writing and draining tokens; -1 until makeDevNode
    // opens it.
    int fifo = -1;
    bool plugged = true;
    bool denied = false;
    // The length told to a descriptor size request; a negative value gives the real one.
    int descriptorSizeAnswer = -1;
    int shortBy = 0;
    std::deque<std::vector<std::uint8_t>> queue;
    // Bytes written to the FIFO and not yet taken. There can be more than queued reports, since
    // unplugging and deliverDue add tokens of their own.
    std::size_t tokens = 0;
    std::vector<Call> calls;
    int opens = 0;
    int clients = 0;
    // Milliseconds between produced reports; 0 produces none.
    std::uint32_t periodMs = 0;
    std::uint32_t openedAt = 0;
    // Reports made since openedAt; together with periodMs it tells how many are still due.
    std::uint64_t produced = 0;
    std::uint64_t readsServed = 0;
    // Reads that found no report. It is not reset on a new open, so deliverDue can compare it with
    // an earlier value.
    std::uint64_t emptyReads = 0;
    // Ioctls still to be answered before the node fails as unplugged; -1 when no such fault is
    // set.
    int unplugAfter = -1;
};

namespace {

constexpr std::size_t kQueueLimit = 64;  // the kernel's per-open-file queue

// Four lower-case digits, as sysfs writes USB ids: 0x22 gives "0022".
std::string hex4(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04x", v & 0xFFFF);
    return b;
}

// Eight digits, but of the low 16 bits alone: 0x1234 gives "00001234". Callers needing four digits
// cut off the leading zeros.
std::string upper8(unsigned v) {
    char b[12];
    std::snprintf(b, sizeof b, "%08X", v & 0xFFFF);
    return b;
}


}  // namespace

// Without umockdev's preloaded library, file calls would go to the real /dev and /sys, so tests
// can ask here first.
bool EmulatedHidraw::available() {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload != nullptr && std::strstr(preload, "umockdev-preload") != nullptr;
}

EmulatedHidraw::EmulatedHidraw() {
    bed_ = umockdev_testbed_new();
    gchar* root = umockdev_testbed_get_root_dir(bed_);
    // The root path is copied and the library's allocated string released.
    root_ = root;
    g_free(root);
    mkdir((root_ + "/dev").c_str(), 0755);
    // Readable by an unprivileged child too, for the tests of a node it may not open.
    chmod(root_.c_str(), 0755);
}

EmulatedHidraw::~EmulatedHidraw() {
    // The real-time thread walks the nodes, so it has to end before they are taken apart.
    produceInRealTime(false);
    for (auto& n : nodes_) {
        if (n->handler != nullptr) {
            umockdev_testbed_detach_ioctl(bed_, n->devnode.c_str(), nullptr);
            g_object_unref(n->handler);
        }
        if (n->fifo >= 0) close(n->fifo);
    }
    g_object_unref(bed_);
}

// Sets up a node in the order its parts depend on each other: listed first, then sysfs and device
// file, and the handler attached last. Throws if the attachment fails.
EmulatedHidraw::Node& EmulatedHidraw::add(const NodeSetup& setup, const std::string& usbName) {
    auto node = std::make_unique<Node>();
    Node& n = *node;
    n.bed = this;
    n.setup = setup;
    // Nodes given the same USB name become interfaces of one USB device; without a name each gets
    // a device of its own.
    n.usbName = usbName.empty() ? "usb" + std::to_string(setup.number) : usbName;
    n.devnode = "/dev/hidraw" + std::to_string(setup.number);
    n.nodePath = root_ + n.devnode;
    {
        // Held for the insertion alone, because makeDevNode below takes the same mutex.
        std::lock_guard lock(mutex_);
        nodes_.push_back(std::move(node));
    }
    buildSysfs(n);
    makeDevNode(n);
    n.handler = umockdev_ioctl_base_new();
    // All signals are connected before the handler is attached, so the first client already finds
    // them.
    g_signal_connect(n.handler, "handle-ioctl", G_CALLBACK(&EmulatedHidraw::onIoctl), &n);
    g_signal_connect(n.handler, "handle-read", G_CALLBACK(&EmulatedHidraw::onRead), &n);
    g_signal_connect(n.handler, "handle-write", G_CALLBACK(&EmulatedHidraw::onWrite), &n);
    g_signal_connect(n.handler, "client-connected", G_CALLBACK(&EmulatedHidraw::onConnected), &n);
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(bed_, n.devnode.c_str(), n.handler, &error)) {
        const std::string what = error != nullptr ? error->message : "?";
        g_clear_error(&error);
        throw std::runtime_error("cannot attach to " + n.devnode + ": " + what);
    }
    return n;
}

EmulatedHidraw::Node& EmulatedHidraw::addPedalSet(std::shared_ptr<SimulatedPedalSet> set, int number, bool numbered,
                                                  const std::string& usbName) {
    NodeSetup setup;
    // The combined id holds the vendor in its low half: 0x00011234 would give vendor 0x1234 and
    // product 0x0001.
    setup.vendor = static_cast<std::uint16_t>(SUPPORTED_VIDPID & 0xFFFF);
    setup.product = static_cast<std::uint16_t>(SUPPORTED_VIDPID >> 16);
    setup.number = number;
    setup.name = "Emulated pedal set";
    setup.descriptor = pedalSetDescriptor(numbered);
    setup.set = std::move(set);
    // Must match the descriptor built above, since produced reports drop their id byte by this
    // flag.
    setup.numbered = numbered;
    return add(setup, usbName);
}

// usb device -> usb interface -> hid device -> hidraw node, as the kernel lays them out.
void EmulatedHidraw::buildSysfs(Node& n) {
    const std::string usbTop = "/sys/devices/" + n.usbName;
    // The USB device may exist already, made for another interface of the same name; then the new
    // interface is hung below it.
    if (!g_file_test((root_ + usbTop).c_str(), G_FILE_TEST_IS_DIR)) {
        gchar* p = umockdev_testbed_add_device(bed_, "usb", n.usbName.c_str(), nullptr, "idVendor",
                                               hex4(n.setup.vendor).c_str(), "idProduct",
                                               hex4(n.setup.product).c_str(), nullptr, "DEVTYPE", "usb_device",
                                               nullptr);
        g_free(p);
    }
    n.usbPath = usbTop;
    const std::string ifName = n.usbName + ":1." + std::to_string(n.setup.interface);
    gchar* itf = umockdev_testbed_add_device(bed_, "usb", ifName.c_str(), n.usbPath.c_str(), "bInterfaceClass",
                                             "03", nullptr, "DEVTYPE", "usb_interface", nullptr);
    n.interfacePath = itf;
    g_free(itf);
    // The kernel's form is bus:vendor:product.instance, with bus 0003 for USB. Node 0 gets
    // instance 0001, so ids 0x1234 and 0x0001 make "0003:1234:0001.0001". HID_ID below has the
    // same ids in eight digits.
    const std::string hidName = "0003:" + upper8(n.setup.vendor).substr(4) + ":" + upper8(n.setup.product).substr(4) +
                                "." + upper8(static_cast<unsigned>(n.setup.number + 1)).substr(4);
    const std::string hidId = "0003:" + upper8(n.setup.vendor) + ":" + upper8(n.setup.product);
    gchar* hid = umockdev_testbed_add_device(bed_, "hid", hidName.c_str(), n.interfacePath.c_str(), nullptr,
                                             "HID_ID", hidId.c_str(), "HID_NAME", n.setup.name.c_str(), nullptr);
    n.hidPath = hid;
    g_free(hid);
    // Set as binary data, because a report descriptor contains zero bytes that would end a string.
    umockdev_testbed_set_attribute_binary(bed_, n.hidPath.c_str(), "report_descriptor",
                                          const_cast<guint8*>(n.setup.descriptor.data()),
                                          static_cast<gint>(n.setup.descriptor.size()));
    const std::string rawName = "hidraw" + std::to_string(n.setup.number);
    gchar* raw = umockdev_testbed_add_device(bed_, "hidraw", rawName.c_str(), n.hidPath.c_str(), nullptr, "DEVNAME",
                                             n.devnode.c_str(), nullptr);
    n.rawPath = raw;
    g_free(raw);
}

// Takes the branch down from the leaf upwards. The USB device goes only when no other plugged node
// shares it; unplug has cleared this node's own flag by then.
void EmulatedHidraw::removeSysfs(Node& n) {
    umockdev_testbed_remove_device(bed_, n.rawPath.c_str());
    umockdev_testbed_remove_device(bed_, n.hidPath.c_str());
    umockdev_testbed_remove_device(bed_, n.interfacePath.c_str());
    std::lock_guard lock(mutex_);
    const bool shared = std::any_of(nodes_.begin(), nodes_.end(), [&](const auto& o) {
        return o.get() != &n && o->usbName == n.usbName && o->plugged;
    });
    if (!shared) umockdev_testbed_remove_device(bed_, n.usbPath.c_str());
}

// The node is a FIFO: its fd polls readable while tokens are in it, one per queued report.
void EmulatedHidraw::makeDevNode(Node& n) {
    // A node being plugged again may still have an old file at this path, and mkfifo fails on an
    // existing one.
    unlink(n.nodePath.c_str());
    if (mkfifo(n.nodePath.c_str(), n.denied ? 0000 : 0666) != 0)
        throw std::runtime_error("cannot make " + n.nodePath + ": " + std::strerror(errno));
    // mkfifo's mode is reduced by the umask; this sets it exactly.
    chmod(n.nodePath.c_str(), n.denied ? 0000 : 0666);
    std::lock_guard lock(mutex_);
    if (n.fifo >= 0) close(n.fifo);
    // Opening a FIFO for both directions does not wait for a peer on Linux, and it keeps a writer
    // present, so a reader does not see an end of file when the queue runs dry.
    n.fifo = open(n.nodePath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    n.tokens = 0;
}

// Pulls the node out while open files remain. The events go first, as the devices they name must
// still be in sysfs, and removeSysfs comes after the lock is released because it locks the mutex
// itself.
void EmulatedHidraw::unplug(Node& n, bool uevent) {
    if (uevent) {
        umockdev_testbed_uevent(bed_, n.rawPath.c_str(), "remove");
        umockdev_testbed_uevent(bed_, n.hidPath.c_str(), "remove");
    }
    {
        std::lock_guard lock(mutex_);
        n.plugged = false;
        // Wakes a reader waiting in poll(): it reads what is queued, then EIO.
        const char token = 1;
        if (n.fifo >= 0 && write(n.fifo, &token, 1) == 1) ++n.tokens;
    }
    removeSysfs(n);
    unlink(n.nodePath.c_str());  // open files keep the FIFO; new opens fail
    cv_.notify_all();
}

// Brings an unplugged node back. Sysfs and device file are complete before the events, so a
// listener can open the node at once, and the parent is announced before its child.
void EmulatedHidraw::plug(Node& n, bool uevent) {
    buildSysfs(n);
    {
        std::lock_guard lock(mutex_);
        n.plugged = true;
        n.queue.clear();
    }
    makeDevNode(n);
    if (uevent) {
        umockdev_testbed_uevent(bed_, n.hidPath.c_str(), "add");
        umockdev_testbed_uevent(bed_, n.rawPath.c_str(), "add");
    }
}

// Queues a report with its token; the caller holds mutex_. A report beyond the limit is dropped
// without a token, so the descriptor does not poll readable for it.
void EmulatedHidraw::pushLocked(Node& n, std::vector<std::uint8_t> report) {
    if (n.queue.size() >= kQueueLimit) return;  // the kernel drops what does not fit
    n.queue.push_back(std::move(report));
    const char token = 1;
    if (n.fifo >= 0 && write(n.fifo, &token, 1) == 1) ++n.tokens;
}

// Queues one report by hand. It has to come after the program's open, since opening empties the
// queue.
void EmulatedHidraw::pushInput(Node& n, const std::vector<std::uint8_t>& report) {
    std::lock_guard lock(mutex_);
    pushLocked(n, report);
}

// Starts periodic reports, counted from the last known time; a period of 0 stops them.
void EmulatedHidraw::produceInput(Node& n, std::uint32_t periodMs) {
    std::lock_guard lock(mutex_);
    n.periodMs = periodMs;
    n.produced = 0;
    n.openedAt = lastNow_;
}

// Makes the reports that have fallen due; the caller holds mutex_. It does nothing while the node
// is unplugged, unopened or without a set, and returns whether it made a report.
bool EmulatedHidraw::produceDueLocked(Node& n, std::uint32_t now) {
    if (n.periodMs == 0 || !n.plugged || n.clients == 0 || !n.setup.set) return false;
    bool pushed = false;
    // Catches up after a long step: with a period of 10, opened at 100 and now 135, three are due,
    // so with one already produced two more follow.
    while (n.produced < (now - n.openedAt) / n.periodMs) {
        ++n.produced;
        std::vector<std::uint8_t> r = n.setup.set->inputReport();
        // The set puts the report id first; a device without numbered reports sends its data
        // without one.
        if (!n.setup.numbered && !r.empty()) r.erase(r.begin());
        pushLocked(n, std::move(r));
        pushed = true;
    }
    return pushed;
}

// Moves the emulated time to now, hands out what is due and waits until the program has read it,
// so that a test in virtual time sees the decoded result when this returns.
void EmulatedHidraw::deliverDue(std::uint32_t now) {
    std::unique_lock lock(mutex_);
    lastNow_ = now;
    std::vector<std::pair<Node*, std::uint64_t>> waits;
    for (auto& p : nodes_) {
        Node& n = *p;
        const bool pushed = produceDueLocked(n, now);
        // Once the reader reads, one more token makes it read once more; that read finds the
        // queue empty, so every report before it has been taken and decoded.
        if (pushed && n.readsServed > 0) {
            const char token = 1;
            if (n.fifo >= 0 && write(n.fifo, &token, 1) == 1) ++n.tokens;
            // Remembers the count of empty reads before the wait; one more than this means the
            // queue has been drained.
            waits.emplace_back(&n, n.emptyReads);
        }
    }
    // Bounded: a reader that stopped (the program closing the node) reads no more.
    for (auto [node, before] : waits)
        cv_.wait_for(lock, std::chrono::milliseconds(300),
                     [node, before = before] { return node->emptyReads > before || node->clients == 0; });
}

// Switches between steps driven by deliverDue and a thread that follows the steady clock.
// Repeating the current state has no effect.
void EmulatedHidraw::produceInRealTime(bool on) {
    if (on == realTimeOn_) return;
    realTimeOn_ = on;
    if (!on) {
        cv_.notify_all();
        // Once joined, the thread no longer touches the nodes, which the destructor relies on.
        if (realTime_.joinable()) realTime_.join();
        return;
    }
    realTime_ = std::thread([this] {
        // The emulated time counts milliseconds from here, starting at 0.
        const auto start = std::chrono::steady_clock::now();
        std::unique_lock lock(mutex_);
        while (realTimeOn_) {
            const auto now = static_cast<std::uint32_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
            lastNow_ = now;
            for (auto& p : nodes_) produceDueLocked(*p, now);
            // Pauses for up to 2 ms with the mutex released, so the handlers can run between
            // rounds; switching off wakes it sooner.
            cv_.wait_for(lock, std::chrono::milliseconds(2));
        }
    });
}

void EmulatedHidraw::setDescriptorSizeAnswer(Node& n, int size) {
    std::lock_guard lock(mutex_);
    n.descriptorSizeAnswer = size;
}

void EmulatedHidraw::setFeatureReadShortBy(Node& n, int bytes) {
    std::lock_guard lock(mutex_);
    n.shortBy = bytes;
}

// With 2, the next two ioctls are answered, and the third finds the count at 0 and fails with
// ENODEV, as do those after it.
void EmulatedHidraw::setUnplugAfter(Node& n, int ioctls) {
    std::lock_guard lock(mutex_);
    n.unplugAfter = ioctls;
}

void EmulatedHidraw::setPermissionDenied(Node& n) {
    // Remembered so that plugging the node in again makes it unreadable too.
    n.denied = true;
    chmod(n.nodePath.c_str(), 0000);
    // umockdev's preload connects to the node's socket even when the open itself failed, and
    // ends the process if it cannot: an unprivileged user must reach it.
    for (const std::string& p : {root_ + "/ioctl", root_ + "/ioctl/dev"}) chmod(p.c_str(), 0755);
    // Connecting to a Unix socket needs write permission on it, which this gives to other users.
    chmod((root_ + "/ioctl" + n.devnode).c_str(), 0777);
}

// Returns a copy made under the lock, as the worker thread may append to the record at any moment.
std::vector<EmulatedHidraw::Call> EmulatedHidraw::calls(const Node& n) const {
    std::lock_guard lock(mutex_);
    return n.calls;
}

void EmulatedHidraw::clearCalls(Node& n) {
    std::lock_guard lock(mutex_);
    n.calls.clear();
}

// Counts opens over the node's whole life, across unplugging; clientOpen tells whether one is open
// now.
int EmulatedHidraw::opens(const Node& n) const {
    std::lock_guard lock(mutex_);
    return n.opens;
}

bool EmulatedHidraw::clientOpen(const Node& n) const {
    std::lock_guard lock(mutex_);
    return n.clients > 0;
}

std::string EmulatedHidraw::devnode(const Node& n) const { return n.devnode; }

std::string EmulatedHidraw::hidSyspath(const Node& n) const { return n.hidPath; }

// ---------------------------------------------------------------------------------------------
// The handlers, on umockdev's worker thread.

namespace {

// umockdev lets go of a client once the program has closed its file.
void onClientGone(gpointer data, GObject*) {
    // The client object is already going away, so only the node passed along with the weak
    // reference is used.
    auto* n = static_cast<EmulatedHidraw::Node*>(data);
    n->bed->clientClosed(*n);
}

}  // namespace

void EmulatedHidraw::clientClosed(Node& n) {
    std::lock_guard lock(mutex_);
    if (n.clients > 0) --n.clients;
    // Lets deliverDue stop waiting for a reader that has closed the node.
    cv_.notify_all();
}

// Runs for each open of the node. The queue belongs to the node and not to the open file, so a
// second open also discards what the first had not read.
void EmulatedHidraw::onConnected(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* data) {
    Node& n = *static_cast<Node*>(data);
    EmulatedHidraw& bed = *n.bed;
    // Each client reports its own end through this reference, which keeps the count of open files
    // balanced.
    g_object_weak_ref(G_OBJECT(client), onClientGone, &n);
    std::lock_guard lock(bed.mutex_);
    ++n.opens;
    ++n.clients;
    // A new open file starts with an empty queue.
    n.queue.clear();
    char sink[256];
    // Leftover tokens would make the new file poll readable with nothing queued. The descriptor
    // does not block, so the loop ends when the FIFO is empty.
    while (n.fifo >= 0 && read(n.fifo, sink, sizeof sink) > 0) {
    }
    n.tokens = 0;
    n.produced = 0;
    n.openedAt = bed.lastNow_;
    // Keeps deliverDue from waiting until the new reader has made its first read.
    n.readsServed = 0;
}

// Answers the hidraw requests. Each call is recorded before it is judged, so failed ones show up
// in calls() too. TRUE tells umockdev that the request has been dealt with.
int EmulatedHidraw::onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* data) {
    Node& n = *static_cast<Node*>(data);
    EmulatedHidraw& bed = *n.bed;
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    const std::size_t size = _IOC_SIZE(request);
    std::unique_lock lock(bed.mutex_);
    n.calls.push_back({'I', request, size});
    // Tested before the count goes down, so a count of 0 unplugs at this very request.
    if (n.unplugAfter == 0) n.plugged = false;
    if (n.unplugAfter >= 0) --n.unplugAfter;
    if (!n.plugged) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return TRUE;
    }
    GError* error = nullptr;
    // Gives access to the caller's buffer behind the ioctl's pointer, or null if it cannot be
    // reached, which most branches answer with EFAULT.
    auto resolve = [&](std::size_t len) -> UMockdevIoctlData* {
        UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, len, &error);
        g_clear_error(&error);
        return d;
    };
    const int nr = _IOC_NR(request);
    if (request == HIDIOCGRDESCSIZE) {
        UMockdevIoctlData* d = resolve(sizeof(int));
        const int answer = n.descriptorSizeAnswer >= 0 ? n.descriptorSizeAnswer : static_cast<int>(n.setup.descriptor.size());
        if (d != nullptr) std::memcpy(d->data, &answer, sizeof answer);
        umockdev_ioctl_client_complete(client, d != nullptr ? 0 : -1, d != nullptr ? 0 : EFAULT);
    } else if (request == HIDIOCGRDESC) {
        UMockdevIoctlData* d = resolve(sizeof(hidraw_report_descriptor));
        if (d == nullptr) {
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return TRUE;
        }
        auto* rd = reinterpret_cast<hidraw_report_descriptor*>(d->data);
        if (rd->size > HID_MAX_DESCRIPTOR_SIZE) {
            umockdev_ioctl_client_complete(client, -1, EINVAL);
            return TRUE;
        }
        // Copies no more than the descriptor holds, even when the size answer was set larger; the
        // rest of the caller's buffer stays as it was.
        std::memcpy(rd->value, n.setup.descriptor.data(), std::min<std::size_t>(rd->size, n.setup.descriptor.size()));
        umockdev_ioctl_client_complete(client, 0, 0);
    } else if (request == HIDIOCGRAWINFO) {
        UMockdevIoctlData* d = resolve(sizeof(hidraw_devinfo));
        // Bus type 3 is USB. The kernel's structure has signed 16-bit ids, so one from 0x8000 up
        // turns negative but keeps its bits.
        hidraw_devinfo info{3, static_cast<__s16>(n.setup.vendor), static_cast<__s16>(n.setup.product)};
        if (d != nullptr) std::memcpy(d->data, &info, sizeof info);
        umockdev_ioctl_client_complete(client, 0, 0);
    } else if (_IOC_TYPE(request) == 'H' && (nr == 0x06 || nr == 0x07) && size > 0) {
        // HIDIOCSFEATURE / HIDIOCGFEATURE: the length is in the request number.
        UMockdevIoctlData* d = resolve(size);
        if (d == nullptr) {
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return TRUE;
        }
        if (!n.setup.set) {
            umockdev_ioctl_client_complete(client, -1, EPIPE);
            return TRUE;
        }
        // The set works on a copy, so the caller's buffer is changed only after a successful read.
        std::vector<std::uint8_t> buf(d->data, d->data + size);
        lock.unlock();  // the set has a lock of its own
        const HidResult r = nr == 0x06 ? n.setup.set->setFeature(buf.data(), size) : n.setup.set->getFeature(buf.data(), size);
        lock.lock();
        if (!r) {
            umockdev_ioctl_client_complete(client, -1, r.error());
            return TRUE;
        }
        std::size_t moved = size;
        if (nr == 0x07) {
            // At least one byte is left: of 64 bytes, short by 4 returns 60 and short by 100
            // returns 1. The size is above 0 here, so size - 1 cannot wrap.
            moved = size - std::min<std::size_t>(size - 1, static_cast<std::size_t>(n.shortBy));
            // Only what the device sent reaches the caller's buffer, as the kernel copies it.
            // The tail keeps the caller's bytes, which go back unchanged.
            std::memcpy(d->data, buf.data(), moved);
        }
        umockdev_ioctl_client_complete(client, static_cast<glong>(moved), 0);
    } else {
        // The usual answer to a request a device does not know.
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
    }
    return TRUE;
}

// Serves one report per read. Reports queued before an unplug are still delivered, and only then
// does the read fail with EIO.
int EmulatedHidraw::onRead(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* data) {
    Node& n = *static_cast<Node*>(data);
    EmulatedHidraw& bed = *n.bed;
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    const auto length = static_cast<std::size_t>(arg->data_len);
    std::lock_guard lock(bed.mutex_);
    n.calls.push_back({'R', 0, length});
    char token = 0;
    // Every read takes one token, also when no report is queued, so an extra token causes exactly
    // one empty read.
    if (n.tokens > 0 && read(n.fifo, &token, 1) == 1) --n.tokens;
    ++n.readsServed;
    if (!n.queue.empty()) {
        std::vector<std::uint8_t> report = std::move(n.queue.front());
        n.queue.pop_front();
        // A report longer than the caller's buffer is cut, and its remainder is lost with it.
        const std::size_t moved = std::min(length, report.size());
        umockdev_ioctl_data_update(arg, 0, report.data(), static_cast<gint>(moved));
        umockdev_ioctl_client_complete(client, static_cast<glong>(moved), 0);
    } else {
        ++n.emptyReads;
        // EAGAIN tells a reader of a plugged node to go back to polling.
        umockdev_ioctl_client_complete(client, -1, n.plugged ? EAGAIN : EIO);
    }
    bed.cv_.notify_all();
    return TRUE;
}

// Passes an output report on to the set. An unplugged node fails with ENODEV and one without a set
// with EPIPE.
int EmulatedHidraw::onWrite(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* data) {
    Node& n = *static_cast<Node*>(data);
    EmulatedHidraw& bed = *n.bed;
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    const auto length = static_cast<std::size_t>(arg->data_len);
    std::unique_lock lock(bed.mutex_);
    n.calls.push_back({'W', 0, length});
    if (!n.plugged) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return TRUE;
    }
    if (!n.setup.set) {
        umockdev_ioctl_client_complete(client, -1, EPIPE);
        return TRUE;
    }
    // The set receives the USB transfer, as the kernel's usbhid makes it: a byte 0 of 0 (no
    // report id) is not sent, a numbered report goes with its id first. The simulated firmware
    // takes a report as the program's buffer holds it, behind a byte 0 of 0 and as long as the
    // write: the two forms of one report reach it as one.
    std::vector<std::uint8_t> bytes(arg->data, arg->data + length);
    // A numbered report moves up by one and loses its last byte to keep its length: 01 A B C
    // becomes 00 01 A B.
    if (!bytes.empty() && bytes[0] != 0) {
        bytes.insert(bytes.begin(), 0);
        bytes.pop_back();
    }
    // Released for the same reason as in onIoctl: the set locks for itself.
    lock.unlock();
    const HidResult r = n.setup.set->writeOutput(bytes.data(), bytes.size());
    // Success reports the length the program wrote.
    umockdev_ioctl_client_complete(client, r ? static_cast<glong>(length) : -1, r ? 0 : r.error());
    return TRUE;
}

}  // namespace zentrove::test

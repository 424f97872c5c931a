#pragma once
// Emulated hidraw devices for tests of the real Linux device path, without hardware: an umockdev
// test bed with the sysfs tree of USB HID devices (usb device -> hid device -> hidraw node) and
// their /dev nodes, whose ioctls, reads and writes are answered here with the kernel's hidraw
// semantics. A node can have a simulated pedal set's firmware behind it, so everything the
// simulator does (faults included) is served over the real path.
//
// The process must run under umockdev's preload (umockdev-wrapper). The test bed serves its
// devices from umockdev's own worker thread, never from the thread calling into the backend.
//
// Semantics served, per node:
//   HIDIOCGRDESCSIZE / HIDIOCGRDESC / HIDIOCGRAWINFO;
//   HIDIOCSFEATURE(len) / HIDIOCGFEATURE(len): the length from the request number, the report
//   id in byte 0; the result is the byte count moved;
//   write(): an output report, the report number in byte 0;
//   read(): one queued input report (numbered: id in byte 0; unnumbered: without it), at most
//   64 queued, readiness shown to poll() (the node is a FIFO carrying one token per report);
//   an empty queue gives EAGAIN (the backend opens the node non-blocking);
//   after an unplug: queued reports, then EIO on read(), ENODEV on ioctls and writes.
// Known difference: poll() reports POLLIN, never POLLHUP/POLLERR, after an unplug.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "simulator/SimulatedPedalSet.h"
#include "support/Descriptors.h"

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;

namespace zentrove::test {

class EmulatedHidraw {
public:
    struct Call {
        char kind;              // 'I' ioctl, 'R' read, 'W' write
        unsigned long request;  // ioctl request number
        std::size_t length;     // bytes asked for (ioctl: the size in the request number)
    };

    struct NodeSetup {
        std::uint16_t vendor = 0;
        std::uint16_t product = 0;
        int number = 0;                  // /dev/hidrawN
        int interface = 0;               // the USB interface of the hid device
        std::string name = "Emulated HID device";
        std::vector<std::uint8_t> descriptor;
        std::shared_ptr<SimulatedPedalSet> set;  // answers features, outputs and inputs; may be null
        bool numbered = true;            // input reports carry their id byte
    };

    class Node;

    EmulatedHidraw();
    ~EmulatedHidraw();
    EmulatedHidraw(const EmulatedHidraw&) = delete;
    EmulatedHidraw& operator=(const EmulatedHidraw&) = delete;

    // Whether this process runs under umockdev's preload.
    static bool available();

    // Adds a USB HID device and its hidraw node; `usbName` groups interfaces of one USB device
    // (an empty name gives the node a USB device of its own).
    Node& add(const NodeSetup& setup, const std::string& usbName = "");
    // The pedal set's usual identity and descriptor, served by `set`.
    Node& addPedalSet(std::shared_ptr<SimulatedPedalSet> set, int number, bool numbered = true,
                      const std::string& usbName = "");

    // Unplug: the node's sysfs tree and /dev node go (open files stay, and fail as the kernel's
    // do); `uevent` sends the remove events. Plug brings it back under the same names.
    void unplug(Node& node, bool uevent = true);
    void plug(Node& node, bool uevent = true);

    // Input reports: queued for the reader of the node now...
    void pushInput(Node& node, const std::vector<std::uint8_t>& report);
    // ... or produced from the node's set every `periodMs` of `clock` from the open of the node,
    // when deliverDue() is called with the clock's time (in virtual time, from the clock's
    // advance hook). deliverDue returns once the reader has taken what was due, so the program
    // sees the reports in virtual time as it would in real time.
    void produceInput(Node& node, std::uint32_t periodMs);
    void deliverDue(std::uint32_t now);
    // Produces the reports of every producing node in real time, on a thread of its own.
    void produceInRealTime(bool on);

    // Quirks for tests of odd devices.
    void setDescriptorSizeAnswer(Node& node, int size);  // what HIDIOCGRDESCSIZE says
    void setFeatureReadShortBy(Node& node, int bytes);     // GET_FEATURE moves fewer bytes
    void setPermissionDenied(Node& node);                  // the node cannot be opened (EACCES)
    // After this many more ioctls the node answers as unplugged (its sysfs stays until unplug()).
    void setUnplugAfter(Node& node, int ioctls);

    std::vector<Call> calls(const Node& node) const;
    void clearCalls(Node& node);
    int opens(const Node& node) const;
    bool clientOpen(const Node& node) const;
    std::string devnode(const Node& node) const;
    // For devices added below these (EmulatedInput): the test bed, its folder, a node's hid device.
    UMockdevTestbed* testbed() const { return bed_; }
    const std::string& root() const { return root_; }
    std::string hidSyspath(const Node& node) const;

    // For the handlers: the program closed its file of the node.
    void clientClosed(Node& node);

private:
    void buildSysfs(Node& node);
    void removeSysfs(Node& node);
    void makeDevNode(Node& node);
    void pushLocked(Node& node, std::vector<std::uint8_t> report);
    // Queues the reports of a producing node due by `now`; whether any were.
    bool produceDueLocked(Node& node, std::uint32_t now);
    static int onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self);
    static int onRead(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self);
    static int onWrite(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self);
    static void onConnected(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self);

    UMockdevTestbed* bed_ = nullptr;
    std::string root_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::unique_ptr<Node>> nodes_;
    std::thread realTime_;
    bool realTimeOn_ = false;
    std::uint32_t lastNow_ = 0;  // the time last seen, where a node opened between calls starts
};

}  // namespace zentrove::test

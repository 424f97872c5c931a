#pragma once
// The one interface through which the program talks to a pedal set, real (hidraw) or simulated.
//
// Rules every caller relies on:
//  - Every report buffer starts with the report id in byte 0, also for devices whose reports
//    are unnumbered (the id is then 0), and every length counts that byte.
//  - Lengths passed are the device's report lengths (HidCaps). A feature set and an output
//    write move exactly that many bytes or fail. A feature read succeeds when the device sent a
//    report, which may be shorter than the length: the bytes it did not send read 0, as
//    Windows' HID class driver delivers them; the set's settings read relies on those zeros.
//  - Calls return a HidResult and never throw; after an unplug every call fails with ENODEV
//    (or EIO for reads).
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zentrove {

// The outcome of a transfer: success, or why it failed as an errno value (ENODEV: the device is
// gone), with the system's own words for it where they are not strerror's (Windows).
class HidResult {
public:
    static HidResult ok() { return HidResult(0, {}); }
    static HidResult failed(int error, std::string reason = {}) {
        return HidResult(error != 0 ? error : EIO, std::move(reason));
    }
    explicit operator bool() const { return error_ == 0; }
    int error() const { return error_; }
    // "No such device", ...; empty on success.
    std::string reason() const {
        if (error_ == 0) return {};
        return reason_.empty() ? std::string(std::strerror(error_)) : reason_;
    }

private:
    HidResult(int error, std::string reason) : error_(error), reason_(std::move(reason)) {}
    int error_;
    std::string reason_;
};

// The three report lengths HidP_GetCaps gives: the longest report of each kind plus the id byte.
struct HidCaps {
    std::uint16_t InputReportByteLength = 0;
    std::uint16_t OutputReportByteLength = 0;
    std::uint16_t FeatureReportByteLength = 0;
    bool operator==(const HidCaps&) const = default;
};

// Input reports of one opened device, delivered in the order they arrive. One stream serves one
// reader thread; requestStop may come from any thread and wins over pending reports. Between
// reads the reports queue up (hidraw keeps 64 per open file, Windows' class driver its input
// buffers), so that a reader can sleep and take what came since in one wake.
class InputStream {
public:
    enum class Result { Report, Failed, Stopped, Empty };
    using Time = std::chrono::steady_clock::time_point;
    virtual ~InputStream() = default;
    // Waits for the next report and copies at most `length` bytes of it (id in byte 0) into
    // `buffer`. Failed: the read failed or the device is gone.
    virtual Result read(std::uint8_t* buffer, std::size_t length, std::size_t& transferred) = 0;
    // The same without waiting: Empty when no report is queued now.
    virtual Result readQueued(std::uint8_t* buffer, std::size_t length, std::size_t& transferred) = 0;
    // Sleeps `ms` of the stream's time, or until a stop is requested (Stopped), with reports
    // queueing meanwhile; Empty when the time has passed.
    virtual Result rest(std::uint32_t ms) = 0;
    // When the report last delivered came, as far as the stream can tell; where it cannot, the
    // earliest it can have come (after rest began), so that a time measured from it is never short.
    virtual Time arrival() const = 0;
    // Waits with no read outstanding; returns Stopped once a stop is requested.
    virtual Result waitForStop() = 0;
    virtual void requestStop() = 0;
};

class HidDevice {
public:
    virtual ~HidDevice() = default;
    virtual HidCaps caps() const = 0;
    virtual HidResult setFeature(const std::uint8_t* data, std::size_t length) = 0;
    virtual HidResult getFeature(std::uint8_t* data, std::size_t length) = 0;
    // Waits at most timeoutMs for the write to complete (ETIMEDOUT after that). A byte 0 of 0
    // is not sent: the device receives the bytes behind it, as Linux's hidraw sends them (on
    // Windows, to a device whose output reports are numbered, as the report their first byte
    // names, zero-padded to the length it declares).
    virtual HidResult writeOutput(const std::uint8_t* data, std::size_t length, std::uint32_t timeoutMs) = 0;
    // Null when the device cannot deliver input reports.
    virtual std::unique_ptr<InputStream> openInputStream() = 0;
    // The set's lock across processes, on the device itself, so that every process that opens
    // it meets it whatever its user or environment: held alone (`exclusive`, a writer) or shared
    // with other readers, until the device is closed. EWOULDBLOCK when another process holds
    // it, with who does as the reason where the system tells ("pid 4242, zentrove").
    virtual HidResult lock(bool exclusive) = 0;
};

// A report of one kind that a device's report descriptor declares: its id (0 where the reports
// are unnumbered) and the length it is moved with, the id byte counted.
struct DeclaredReport {
    std::uint8_t id = 0;
    std::uint16_t length = 0;
    bool operator==(const DeclaredReport&) const = default;
};

// An attached game controller.
struct HidDeviceInfo {
    // USB vendor id in the low 16 bits, product id in the high 16 bits.
    std::uint32_t productIdentity = 0;
    std::string path;
    std::string name;     // as the device names itself
    // Why this user could not open it, found without opening it (errno: EACCES for no
    // permission, ENOENT when gone); 0 when nothing stands in the way.
    int accessError = 0;
    // The feature reports of its game-controller collection, found from its descriptor alone:
    // listing sends the device nothing.
    std::vector<DeclaredReport> featureReports = {};
};

// A product identity as USB ids are written: "1209:0001" (vendor:product, lower-case hex).
inline std::string usbIds(std::uint32_t productIdentity) {
    char text[16];
    std::snprintf(text, sizeof text, "%04x:%04x", productIdentity & 0xFFFF, productIdentity >> 16);
    return text;
}

class HidBackend {
public:
    virtual ~HidBackend() = default;
    // Attached game controllers, in the system's order.
    virtual std::vector<HidDeviceInfo> enumerate() = 0;
    // Opens for reading and writing; null when the device cannot be opened.
    virtual std::shared_ptr<HidDevice> open(const std::string& path) = 0;
    // Whether the last open() failed for lack of permission.
    virtual bool lastOpenDenied() const { return false; }
};

// The system's own game controllers: hidraw on Linux, hid.dll on Windows.
std::unique_ptr<HidBackend> makeSystemHidBackend();

}  // namespace zentrove

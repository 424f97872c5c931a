#pragma once
// The one interface through which the program talks to a pedal set, real (hidraw) or simulated.
//
// Rules every caller relies on:
//  - Every report buffer starts with the report id in byte 0, also for devices whose reports
//    are unnumbered (the id is then 0), and every length counts that byte.
//  - Lengths passed are the device's report lengths (HidCaps); a transfer moves exactly that
//    many bytes or fails.
//  - Calls return false on failure and never throw; after an unplug every call fails.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zentrove {

// The three report lengths HidP_GetCaps gives: the longest report of each kind plus the id byte.
struct HidCaps {
    std::uint16_t InputReportByteLength = 0;
    std::uint16_t OutputReportByteLength = 0;
    std::uint16_t FeatureReportByteLength = 0;
    bool operator==(const HidCaps&) const = default;
};

// Input reports of one opened device, delivered in the order they arrive. One stream serves one
// reader thread; requestStop may come from any thread and wins over pending reports.
class InputStream {
public:
    enum class Result { Report, Failed, Stopped };
    virtual ~InputStream() = default;
    // Waits for the next report and copies at most `length` bytes of it (id in byte 0) into
    // `buffer`. Failed: the read failed or the device is gone.
    virtual Result read(std::uint8_t* buffer, std::size_t length, std::size_t& transferred) = 0;
    // Waits with no read outstanding; returns Stopped once a stop is requested.
    virtual Result waitForStop() = 0;
    virtual void requestStop() = 0;
};

class HidDevice {
public:
    virtual ~HidDevice() = default;
    virtual HidCaps caps() const = 0;
    virtual bool setFeature(const std::uint8_t* data, std::size_t length) = 0;
    virtual bool getFeature(std::uint8_t* data, std::size_t length) = 0;
    // Waits at most timeoutMs for the write to complete.
    virtual bool writeOutput(const std::uint8_t* data, std::size_t length, std::uint32_t timeoutMs) = 0;
    // Null when the device cannot deliver input reports.
    virtual std::unique_ptr<InputStream> openInputStream() = 0;
};

// An attached game controller.
struct HidDeviceInfo {
    // USB vendor id in the low 16 bits, product id in the high 16 bits.
    std::uint32_t productIdentity = 0;
    std::string path;
};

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

}  // namespace zentrove

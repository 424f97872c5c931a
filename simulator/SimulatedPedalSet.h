#pragma once
// A pedal set in software: the firmware as the configuration protocol describes it, behind the
// same HidDevice interface as real hardware.
//
// Memory map (256 bytes): 0x08 status, 0x0C factory CalibrationBlock, 0x40 user CalibrationBlock.
// Status header of every feature response: firmware version, serial field, manufacturing byte,
// calibration ID, address echo. Input reports carry the pedals' raw values, the brake force of
// the block in use, and the echo of the last output report. Faults can be injected for tests.
#include <array>
#include <chrono>
#include <functional>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/HidDevice.h"
#include "pedalset/CalibrationBlock.h"

namespace zentrove {

class SimulatedPedalSet {
public:
    struct Faults {
        bool failSetFeature = false;   // every feature write fails, nothing changes
        bool failGetFeature = false;   // every feature read fails
        bool shortGetFeature = false;  // reads deliver only the first 8 bytes of the report
        bool corruptWriteBack = false; // a block write lands with byte 5 of the block altered
        bool idSwitchIgnored = false;  // command 0x0A does not take
        bool noEcho = false;           // input reports do not echo the output report
        bool failOutputWrite = false;  // output report writes fail
        bool failInputReads = false;   // every input read fails
        int unplugAfter = -1;          // unplugged after this many more feature transfers
    };

    // One exchange as the device saw it, for tests: 'S' set feature, 'G' get feature, 'O' output.
    struct Exchange {
        char kind;
        std::uint8_t command;              // 'S' only
        std::vector<std::uint8_t> bytes;   // the whole report as transferred
    };

    SimulatedPedalSet();

    // Identity and report lengths (odd lengths can be set for tests).
    HidCaps caps() const;
    void setCaps(const HidCaps& caps);

    // HidDevice operations; all fail with ENODEV while unplugged. A refused transfer fails with
    // EPIPE, as a stalled USB request does.
    HidResult setFeature(const std::uint8_t* data, std::size_t length);
    HidResult getFeature(std::uint8_t* data, std::size_t length);
    HidResult writeOutput(const std::uint8_t* data, std::size_t length);
    // The input report of the current pedal positions, InputReportByteLength bytes, id in byte 0.
    std::vector<std::uint8_t> inputReport();

    // Input reports come every `periodMs` of `clock`'s time from when a stream is opened. With a
    // virtual clock, settle() after each change of time lets the readers take what became due.
    void setReportTiming(Clock* clock, std::uint32_t periodMs, bool realTime);
    // A reader's rest (InputStream::rest) lasts its time on the report clock, the reports
    // queueing meanwhile (a virtual clock's readers rest only where it asks: restsTakeTime).
    std::unique_ptr<InputStream> openInputStream();
    // Returns once every open stream's reader has taken every report due and waits for more
    // (or is stopped, or idle).
    void settle();

    // Pedal positions, 0.0 (released) .. 1.0 (pressed), per axis: clutch, brake, gas.
    void setPedals(double clutch, double brake, double gas);
    // Pedals that move by themselves: each report takes their positions at its own time on the
    // report clock (setReportTiming; in real time, the clock's now less how late it is taken)
    // from `motion`, which must be safe to call from any thread.
    using Motion = std::function<std::array<double, 3>(std::uint32_t now)>;
    void setMotion(Motion motion);

    void setPlugged(bool plugged);
    bool plugged() const;
    // The lock the set's handles take, as flock on a device node: one writer alone, or readers.
    bool tryLock(bool exclusive);
    void unlock(bool exclusive);
    void setFaults(const Faults& f);
    Faults faults() const;

    // Device memory, for setting up and checking.
    std::uint8_t manufacturingByte() const;
    void setManufacturingByte(std::uint8_t m);
    std::uint8_t calibrationId() const;
    void setCalibrationId(std::uint8_t id);
    CalibrationBlock block(std::uint8_t address) const;
    void setBlock(std::uint8_t address, const CalibrationBlock& b);
    void setFirmware(std::uint8_t major, std::uint8_t minor);
    void setSerialField(const std::array<std::uint8_t, 9>& field);
    std::vector<Exchange> exchanges() const;
    void clearExchanges();

    // What the set keeps without power (memory, calibration ID, manufacturing byte), as text;
    // loading refuses anything that is not such an image.
    std::string memoryImage() const;
    bool loadMemoryImage(const std::string& image);

    // The realistic factory calibration it ships with, and its raw sensor ranges.
    static CalibrationBlock factoryCalibration();
    static constexpr std::array<std::uint16_t, 3> kRawLow{900, 3000, 700};
    static constexpr std::array<std::uint16_t, 3> kRawHigh{33900, 40000, 33700};

private:
    struct StreamState {
        std::uint32_t start = 0;
        std::chrono::steady_clock::time_point realStart;  // the same, with real-time reports
        std::uint64_t delivered = 0;
        bool stop = false;
        bool blocked = false;   // waiting in read() for the next report
        bool idle = false;      // waiting for its stop with no read outstanding
        bool resting = false;   // in rest() for restMs from restFrom (virtual time)
        std::uint32_t restFrom = 0, restMs = 0;
        std::chrono::steady_clock::time_point arrival;  // of the report last delivered
    };
    class Stream;
    std::uint64_t dueLocked(const StreamState& st) const;
    void countTowardsUnplug();
    std::vector<std::uint8_t> inputReportLocked(std::uint32_t at) const;
    bool restingLocked(const StreamState& st) const;

    std::condition_variable cv_;
    std::list<std::shared_ptr<StreamState>> streams_;
    Clock* reportClock_ = nullptr;
    std::uint32_t reportPeriod_ = 10;
    bool realTime_ = false;
    mutable std::mutex mutex_;
    std::array<std::uint8_t, 256> memory_{};
    std::uint8_t firmwareMajor_ = 1, firmwareMinor_ = 5;
    std::array<std::uint8_t, 9> serial_{};
    std::uint8_t manufacturing_ = 0x12;
    std::uint8_t calibrationId_ = 0;
    std::uint8_t selected_ = 0;
    std::array<double, 3> pedals_{};
    Motion motion_;
    bool plugged_ = true;
    int lockReaders_ = 0;
    bool lockWriter_ = false;
    Faults faults_{};
    HidCaps caps_{64, 64, 64};
    std::vector<std::uint8_t> lastOutput_;
    std::vector<Exchange> log_;
};

}  // namespace zentrove

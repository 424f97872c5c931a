#pragma once
// One connection to the supported pedal set, driven alike by the window and by every command:
// the open device and its report lengths, the connect probe and stage advance, the settings
// read, the latest input report with the reader thread that decodes it, apply (write, verify,
// switch, echo), the return to the factory calibration, and the close. It shows nothing: its
// outcomes are values, with the transport error where a transfer failed, and the window turns
// them into message boxes, a command into a line on stderr.
//
// Threads: the session is driven from one thread (its owner); the reader thread decodes input
// reports. `mutex_` guards what the two share: the live values the reader writes, and the axis
// limits and calibration block it reads (the owner writes those under the lock and reads them
// without). It is held around one decode or one copy, never across a transfer, a wait, a pause
// or a callback.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pedalset/CalibrationBlock.h"
#include "pedalset/DeadZoneRule.h"
#include "pedalset/DeadZones.h"
#include "pedalset/DeviceInfo.h"
#include "pedalset/Exchanges.h"
#include "pedalset/FeatureChannel.h"
#include "pedalset/SettingsRead.h"
#include "platform/Clock.h"
#include "platform/DebugSink.h"
#include "platform/HidDevice.h"
#include "platform/SetLock.h"

namespace zentrove {

class InputReader;
class Event;

// What the latest input report told (zeros until one came).
struct LiveValues {
    std::array<std::int32_t, 3> axisPositions{};
    // The highest position of each axis since resetHighs (-1: no report since).
    std::array<std::int32_t, 3> axisHighs{-1, -1, -1};
    std::int32_t brakeForce = 0;             // the brake force the set holds
    bool brakeForceChanged = false;          // by the latest report
    std::array<std::uint8_t, 256> report{};  // zero-padded
    bool haveReport = false;
};

class PedalSession {
public:
    struct Setup {
        HidBackend& hid;
        Clock& clock;
        std::uint32_t identity = SUPPORTED_VIDPID;
        DebugSink* traffic = nullptr;  // every feature transfer, as hex
        DebugSink* debug = nullptr;    // the reader's exit
        // After the reports the reader took in one wake were decoded, on the reader thread,
        // without the lock: whether they changed the positions or the brake force, and when
        // each came (InputStream::arrival).
        std::function<void(bool changed, const std::vector<InputStream::Time>& arrivals)> onReports;
    };
    explicit PedalSession(Setup setup);
    // Stops the reader and drops the device without the closing command.
    ~PedalSession();
    PedalSession(const PedalSession&) = delete;
    PedalSession& operator=(const PedalSession&) = delete;

    // Who connects, for the two locks a connection holds: the user's lock on the set (SetLock,
    // under `folder`; none without a folder), which names the holder to the user's other
    // programs, and the set's own lock (HidDevice::lock), which keeps out every other process.
    // A writer holds both alone, readers share them. A lock folder that cannot be used ends
    // the attempt when `folderRequired`; otherwise the connection goes on without the user's
    // lock and the outcome says why (the window then writes nothing).
    struct Locking {
        std::string folder;
        std::string who;
        SetLock::Access access = SetLock::Access::Write;
        bool folderRequired = true;
    };
    enum class Connected { NotFound, NotOpened, Refused, NoFactoryCalibration, Yes };
    struct ConnectOutcome {
        Connected result = Connected::NotFound;
        bool permissionDenied = false;  // a supported set could not be opened for want of permission
        std::uint8_t manufacturing = 0; // of the probe
        HidResult transport = HidResult::ok();
        // Refused for the set's own lock: EWOULDBLOCK and who holds it, or why it cannot be had.
        HidResult lock = HidResult::ok();
        // Refused at the user's lock: another process holds it (`inUse`, `why` names it), or
        // its folder cannot be used (`why`).
        bool userLockInUse = false;
        std::string userLockRefusal;
        // The connection went on without the user's lock: why its folder could not be used.
        std::string userLockProblem;
    };
    // Drops any connection, then opens the first supported set that opens, with both locks
    // taken before any exchange; a set whose lock another process holds is left untouched
    // (Refused). A set with its factory calibration written has its stage advanced and its
    // reader started; one without stays open for the closing command.
    ConnectOutcome connect(const Locking& locking);
    ConnectOutcome connect();  // without the user's lock, as a writer
    // Stops the reader (a reader that does not confirm its stop within a second is joined when
    // the session goes), closes the device after the pause a set needs between connections,
    // and lets go of the user's lock.
    void disconnect();
    // The closing command when a supported set is open, then disconnect.
    HidResult close();

    // The supported set's product identity from the next connection on (the user chose a set of
    // other ids).
    void setIdentity(std::uint32_t identity) { s_.identity = identity; }

    // A supported set was found at the last attempt (opened or not).
    bool found() const { return found_; }
    bool connected() const { return connected_; }
    const HidDeviceInfo& device() const { return info_; }
    const HidCaps& caps() const { return caps_; }
    const ConnectProbe& probe() const { return probe_; }

    // The settings read; nothing without a found set. Responses of failed reads are taken like
    // any other (the block keeps what they do not carry).
    HidResult readSettings();
    struct Settings {
        bool onFactoryCalibration = false;
        std::uint8_t manufacturing = 0;  // of the read's first response
        DerivedSettings derived;
    };
    const Settings& settings() const { return settings_; }
    // What the set ran on at the last settings read, to tell whether another program wrote to it
    // since: the block in use and which calibration it is.
    struct InUse {
        CalibrationBlock block{};
        bool onFactoryCalibration = false;
        bool operator==(const InUse&) const = default;
    };
    InUse inUse() const { return {block_, settings_.onFactoryCalibration}; }
    const SetFacts& facts() const { return facts_; }
    // The block in use as the reads left it, and the limits of the last settings read.
    const CalibrationBlock& block() const { return block_; }
    SetLimits limits() const { return {axisMin_, axisMax_, probe_.factoryBrakeScale}; }

    LiveValues live() const;
    void resetHighs();
    // Waits up to half a second for a first input report.
    bool waitForReport();
    // The latest input report decoded with the limits and block of the last settings read (the
    // reader may have decoded it with older ones): what the window shows for it. Waits as
    // waitForReport; none when no report came.
    std::optional<LiveValues> liveAsRead();

    enum class Applied { Done, NotVerified, NotSwitched, NoEcho };
    struct ApplyOutcome {
        Applied result = Applied::NotVerified;
        bool echoSent = false;         // the set runs on the block and the echo was tried
        HidResult transport = HidResult::ok();
    };
    // Writes `block` as the user calibration, verifies it, switches to it, and sends the settings
    // echo of `deadZones` until the set echoes it (settings read between tries). `switched` runs
    // once the set runs on the block, before the echo. A block not verified or not switched leaves
    // the session's block as it was. Done only when every transfer succeeded.
    ApplyOutcome apply(const CalibrationBlock& block, const DeadZones& deadZones,
                       const std::function<void()>& switched = {});
    struct FactoryOutcome {
        bool switched = false;
        HidResult transport = HidResult::ok();
    };
    // The factory calibration, then a settings read. Switched only when the transfers succeeded.
    FactoryOutcome returnToFactory();

private:
    FeatureChannel channel();
    void take(const feature::Report& response);
    void startReader();

    Setup s_;
    bool found_ = false;
    bool connected_ = false;
    HidDeviceInfo info_;
    std::shared_ptr<HidDevice> device_;
    std::unique_ptr<SetLock> userLock_;
    HidCaps caps_{};
    ConnectProbe probe_;
    Settings settings_;
    SetFacts facts_;

    mutable std::mutex mutex_;
    // Written by the owner under mutex_, read by the reader under it.
    CalibrationBlock block_{};
    std::array<std::int32_t, 3> axisMin_{0x3FBF, 0x3FBF, 0x3FBF};
    std::array<std::int32_t, 3> axisMax_{0x403F, 0x403F, 0x403F};
    // Written by the reader under mutex_.
    LiveValues live_;
    std::int32_t prevBrakeForce_ = 0;

    std::shared_ptr<InputReader> reader_;
    std::shared_ptr<Event> readerStopped_;
    std::thread readerThread_;
    std::vector<std::thread> strayReaders_;
};

// "the set was unplugged (No such device)", "a transfer to the set failed (Broken pipe)".
std::string transportProblem(const HidResult& result);

}  // namespace zentrove

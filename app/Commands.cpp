/*
 * Runs the program's commands against the attached pedal set and turns its settings into a JSON
 * file and back. runCommand picks a handler by the command's name; a handler that needs the set
 * builds a Session, whose open() finds, locks, opens and reads it, and whose end on return lets it
 * all go. Import and restore read their file before they open the set, and the three writing
 * commands save a backup before they change anything. A failure becomes one line on the error
 * stream and exit status 1. Dead zones travel as one array of six in pedal order clutch, brake,
 * gas, the end at even indices and the beginning at odd ones.
 */
#include "app/Commands.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "app/Backups.h"
#include "pedalset/Apply.h"
#include "pedalset/DeviceInfo.h"
#include "pedalset/Exchanges.h"
#include "pedalset/FeatureChannel.h"
#include "pedalset/FeatureReport.h"
#include "pedalset/InputDecoder.h"
#include "pedalset/SettingsRead.h"
#include "pedalset/DeadZoneRule.h"
#include "platform/AtomicFile.h"
#include "platform/BoundedFile.h"
#include "platform/SetLock.h"

namespace zentrove {
namespace {

using json = nlohmann::ordered_json;

constexpr const char* kUdevHelp =
    "install the udev rule 69-zentrove.rules (scripts/install, see README), then unplug and plug the set in again";
constexpr const char* kUnplugToSave = "To save your settings, please UNPLUG the device.";

// The low 16 bits are printed first and the high 16 second, so 0x5678ABCD gives "abcd:5678".
std::string ids(std::uint32_t identity) {
    char text[16];
    std::snprintf(text, sizeof text, "%04x:%04x", identity & 0xFFFF, identity >> 16);
    return text;
}

// Scales 0..65535 to 0.0..100.0 with one decimal: 929 gives "1.4", 3276 gives "5.0" and 65535
// gives "100.0".
std::string percent(std::int32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", static_cast<std::uint16_t>(v) * 100.0 / 65535.0);
    return text;
}

// Larger than any settings file a person or this program writes.
constexpr std::size_t kMaxSettingsBytes = 16384;

// What is printed of text from a file or a device: control characters (a terminal's escape
// sequences among them) shown as '?'.
std::string printable(std::string text) {
    // The cast to unsigned matters where char is signed: without it the bytes of a UTF-8 character
    // (0x80 and up) would be negative, count as below 0x20 and turn into '?'.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return text;
}

// The set, opened and read as the window does at connect and in its settings read; its input
// reports are read on a thread of their own while the session lasts.
class Session {
public:
    // Only stores the context; no device is touched until open(), and the other methods are meant
    // to be used once that has returned true. The context must outlive the session.
    explicit Session(CommandContext& c) : c_(c) {}
    // The order counts: the reader may be blocked in a read, so it is first told to stop and then
    // joined. Destroying a thread that is still joinable would end the program, and the thread
    // uses the mutex, buffer and stream that go away right after this.
    ~Session() {
        if (stream_) stream_->requestStop();
        if (reader_.joinable()) reader_.join();
    }

    // `who` names the command in the set's lock; readers share it, a writer holds it alone.
    bool open(const std::string& who, SetLock::Access access, std::string& error) {
        // With several sets of the same ids attached, the first one enumerated is taken.
        for (const HidDeviceInfo& d : c_.hid.enumerate())
            if (d.productIdentity == c_.identity) {
                info_ = d;
                found_ = true;
                break;
            }
        if (!found_) {
            error = "no pedal set " + ids(c_.identity) + " found; `zentrove list` shows what is attached";
            return false;
        }
        // The lock is taken before the device is opened, so a command that is refused it has
        // exchanged nothing with the set. A missing lock means either another holder or a lock
        // that could not be had, and inUse tells the two messages apart.
        SetLock::Result locked = SetLock::acquire(c_.lockDir, info_.path, who, access);
        lock_ = std::move(locked.lock);
        if (!lock_) {
            error = locked.inUse ? "the set is in use (" + locked.why + ")" : locked.why;
            return false;
        }
        device_ = c_.hid.open(info_.path);
        if (!device_) {
            // Asked straight after the failed open, since it speaks of the last one. Only a
            // refused permission gets the udev advice; it would not help with other failures.
            error = c_.hid.lastOpenDenied() ? "no permission to open " + info_.path + ": " + kUdevHelp
                                            : "cannot open " + info_.path;
            return false;
        }
        // From here each step feeds the next: channel() needs the capabilities, readSettings()
        // needs the brake scale found by the probe, and the reader thread sizes its buffer from
        // the capabilities, so they must be set before it starts.
        caps_ = device_->caps();
        FeatureChannel ch = channel();
        probe_ = probeAtConnect(ch);
        // Stops before the settings are read: deriveSettings and the limits are worked out with
        // the probe's factory brake scale.
        if (!probe_.hasFactoryCalibration()) {
            char text[96];
            std::snprintf(text, sizeof text, "the set has no factory calibration written (manufacturing byte 0x%02X)",
                          probe_.manufacturing);
            error = text;
            return false;
        }
        stream_ = device_->openInputStream();
        // Without an input stream the session still opens; latestReport() then runs out its wait
        // and returns nothing, and the commands go on without live values.
        if (stream_) reader_ = std::thread([this] { readReports(); });
        readSettings();
        return true;
    }

    // Refills the calibration fields from the set. The block arrives in two responses, and each
    // copies its own chunk into block_, so the settings are derived only after both. It takes no
    // lock because the reader thread touches none of the fields changed here. It is also handed to
    // the echo step of apply(), so values taken from block() or derived() before a write may
    // differ afterwards.
    void readSettings() {
        FeatureChannel ch = channel();
        const CalibrationRead read = readCalibration(ch);
        onFactory_ = read.onFactoryCalibration;
        manufacturing_ = read.blockStart[feature::kManufacturing];
        for (const feature::Report* r : {&read.blockStart, &read.blockEnd}) {
            const ResponseInfo info = parseFeatureResponse(*r);
            info.writeTexts(firmwareText_, serialText_);
            info.copyChunkInto(block_);
        }
        derived_ = deriveSettings(block_, probe_.factoryBrakeScale);
    }

    // The latest input report (zero-padded to 256 bytes), waiting a little for one.
    std::optional<std::array<std::uint8_t, 256>> latestReport() {
        // At most 50 waits of 10 ms, about half a second, and only for the first report: once one
        // has arrived the call returns at once with a copy of the newest. The inner scope drops
        // the lock before sleeping, or the reader could not store a report meanwhile.
        for (int i = 0; i < 50; ++i) {
            {
                std::lock_guard lock(mutex_);
                if (haveReport_) return last_;
            }
            c_.clock.sleepMs(10);
        }
        return std::nullopt;
    }

    // Before a write: the calibration as just read. False stops the write.
    bool backUp(std::string& error) {
        // Saves what the last readSettings() left in the fields and does not ask the set again, so
        // it has to run before apply().
        const CalibrationBackup b = backupOf(firmwareText_, serialText_, onFactory_, manufacturing_, block_);
        if (saveBackup(backupFolder(c_.stateHome, serialText_), b, error)) return true;
        error = "no backup could be saved (" + error + "); nothing written";
        return false;
    }

    // The window's Apply: write, verify, switch, echo. Empty on success, else what failed.
    std::string apply(const CalibrationBlock& block, const std::array<std::int32_t, 6>& deadZone) {
        // The block is written first, and the echo is sent only when the write was both verified
        // and switched to. The text returned is the failure itself, so callers test for an empty
        // string.
        FeatureChannel ch = channel();
        const WriteOutcome w = writeUserCalibration(ch, block);
        if (w.result == WriteResult::NotVerified) return "verification failed: the set holds another block than written";
        if (w.result == WriteResult::NotSwitched) return "the calibration id was not switched to the user setting";
        // An output report shorter than kInputCopy gets no echo; the verified write alone then
        // counts as success.
        if (caps_.OutputReportByteLength < echo::kInputCopy) return "";
        // Stays all zero when no input report arrives in time; the echo is built from it all the
        // same.
        std::array<std::uint8_t, 256> input{};
        if (auto r = latestReport()) input = *r;
        const std::vector<std::uint8_t> report =
            buildSettingsEcho(caps_.OutputReportByteLength, deadZone, input, vendorOf(c_.identity));
        // The last argument is the test for success: it compares the newest input report with the
        // echo sent, under the lock because the reader thread may be replacing that report. An
        // echo that stays unconfirmed is reported as a failure although the block has been written
        // and verified by then.
        const bool echoed = confirmEcho(device_.get(), c_.clock, report, [this] { readSettings(); }, [this, &report] {
            std::lock_guard lock(mutex_);
            return haveReport_ && echoes(report, last_.data(), last_.size());
        });
        return echoed ? "" : "no echo: the set did not confirm the settings";
    }

    // Made afresh for each use from the raw device pointer, so a channel must not be used beyond
    // the session, nor before open() has set the device and its capabilities.
    FeatureChannel channel() {
        return FeatureChannel(device_.get(), caps_.FeatureReportByteLength, c_.clock, nullptr, vendorOf(c_.identity));
    }
    const HidDeviceInfo& info() const { return info_; }
    const DerivedSettings& derived() const { return derived_; }
    const CalibrationBlock& block() const { return block_; }
    const ConnectProbe& probe() const { return probe_; }
    SetLimits limits() const { return {derived_.axisMin, derived_.axisMax, probe_.factoryBrakeScale}; }
    bool onFactory() const { return onFactory_; }
    std::string firmware() const { return firmwareText_; }
    std::string serial() const { return serialText_; }
    // Drops the five characters "S/N: ", so "S/N: 19-38-12345-678901-8" becomes
    // "19-38-12345-678901-8". A text without that prefix gives an empty string, which callers
    // treat as an unknown serial.
    std::string serialDigits() const { return std::string(serialText_).starts_with("S/N: ") ? serialText_ + 5 : ""; }

private:
    // Body of the reader thread. It reads without the lock, since a read may block for long, and
    // holds the lock only while storing the result.
    void readReports() {
        // At least one byte, so that the read gets a real buffer even when the reported length is
        // zero.
        std::vector<std::uint8_t> buffer(std::max<std::size_t>(caps_.InputReportByteLength, 1));
        while (true) {
            std::size_t n = 0;
            const InputStream::Result r = stream_->read(buffer.data(), buffer.size(), n);
            // After a failure the thread waits here for the destructor's stop request and then
            // leaves through the next line, as the result is no report. The last report stays
            // available to latestReport().
            if (r == InputStream::Result::Failed) stream_->waitForStop();  // the set is gone: idle until the end
            if (r != InputStream::Result::Report) return;
            std::lock_guard lock(mutex_);
            // Cleared first so that a short report does not keep the tail of a longer one before
            // it. Bytes beyond 256 are dropped.
            last_.fill(0);
            std::copy_n(buffer.begin(), std::min(n, last_.size()), last_.begin());
            haveReport_ = true;
        }
    }

    CommandContext& c_;
    HidDeviceInfo info_;
    bool found_ = false;
    // Declared before the device and the stream. Members are destroyed in reverse order, so the
    // session lets go of both before it releases the lock.
    std::unique_ptr<SetLock> lock_;
    std::shared_ptr<HidDevice> device_;
    HidCaps caps_{};
    ConnectProbe probe_;
    bool onFactory_ = true;
    std::uint8_t manufacturing_ = 0;
    CalibrationBlock block_;
    DerivedSettings derived_;
    // Zeroed, so both texts read as empty strings until a response has filled them.
    char firmwareText_[80] = {};
    char serialText_[80] = {};
    std::unique_ptr<InputStream> stream_;
    std::thread reader_;
    // Guards last_ and haveReport_, the two fields the reader thread writes and the commands read.
    // The remaining fields are set by the commands' own thread.
    std::mutex mutex_;
    std::array<std::uint8_t, 256> last_{};
    bool haveReport_ = false;
};

// Returns the exit status 1, so a handler can print its reason and leave in one statement.
int failed(CommandContext& c, const std::string& what) {
    c.err << "zentrove: " << what << "\n";
    return 1;
}

// The pedal positions and brake force the window would show for the latest report.
struct Live {
    std::array<std::int32_t, 3> positions{};
    std::int32_t brakeForce = 0;
};
// Empty when no report arrives within latestReport()'s half second. The axis range and flags come
// from the settings read, so the session must be open.
std::optional<Live> liveValues(Session& s) {
    auto report = s.latestReport();
    if (!report) return std::nullopt;
    Live live;
    // Working storage for the decoder. A single report is decoded, so both start at zero and are
    // thrown away afterwards.
    std::array<std::uint8_t, 256> copy{};
    std::int32_t prev = 0;
    decodeInputReport(report->data(), report->size(),
                      {copy, live.brakeForce, prev, live.positions, s.derived().axisMin, s.derived().axisMax,
                       s.block().axisFlags()});
    return live;
}

int list(CommandContext& c) {
    const std::vector<HidDeviceInfo> found = c.hid.enumerate();
    if (found.empty()) c.out << "no game controllers found\n";
    for (const HidDeviceInfo& d : found) {
        const bool supported = d.productIdentity == c.identity;
        std::string state = "can be opened";
        // An access error decides the text first. The lock's holder is looked up only for a
        // supported set without such an error, as the program takes its lock on no other device.
        // Nothing is opened, and a device that cannot be used is a line of the list, not a failure
        // of the command.
        if (d.accessError == EACCES || d.accessError == EPERM) state = std::string("no permission: ") + kUdevHelp;
        else if (d.accessError == EBUSY) state = "held by another program";
        else if (d.accessError != 0) state = std::string("cannot be opened: ") + std::strerror(d.accessError);
        else if (supported) {
            if (const std::string holder = SetLock::holderOf(c.lockDir, d.path); !holder.empty())
                state = "in use (" + holder + ")";
        }
        // Path and name come from the system and the device, hence printable() before they reach a
        // terminal.
        c.out << printable(d.path) << "  " << ids(d.productIdentity) << "  \"" << printable(d.name) << "\"  "
              << (supported ? "the supported pedal set" : "not the supported set") << "  " << state << "\n";
    }
    return 0;
}

int info(CommandContext& c, bool asJson) {
    Session s(c);
    std::string error;
    if (!s.open("zentrove info", SetLock::Access::Read, error)) return failed(c, error);
    const auto& dz = s.derived().deadZone;
    const auto live = liveValues(s);
    // The JSON form gives dead zones and positions in raw units of 0..65535, where the text form
    // gives percent. Without an input report the brake force and positions are left out rather
    // than written as zero, so a reader must allow for their absence.
    if (asJson) {
        json j;
        j["path"] = s.info().path;
        j["ids"] = ids(s.info().productIdentity);
        // "Firmware: v" is 11 characters long, so "Firmware: v1.2" is given as "1.2"; a text of
        // another shape is passed on whole.
        j["firmware"] = s.firmware().starts_with("Firmware: v") ? s.firmware().substr(11) : s.firmware();
        j["serial"] = s.serialDigits();
        j["calibration"] = s.onFactory() ? "factory" : "user";
        j["deadZones"] = {{"clutch", {{"beginning", dz[1]}, {"end", dz[0]}}},
                          {"brake", {{"beginning", dz[3]}}},
                          {"gas", {{"beginning", dz[5]}, {"end", dz[4]}}}};
        if (live) {
            j["brakeForce"] = live->brakeForce;
            j["positions"] = {{"clutch", live->positions[0]}, {"brake", live->positions[1]}, {"gas", live->positions[2]}};
        }
        c.out << j.dump(2) << "\n";
        return 0;
    }
    c.out << "Pedal set " << ids(s.info().productIdentity) << " at " << printable(s.info().path) << "\n"
          << printable(s.firmware()) << "\n"
          << (s.serialDigits().empty() ? std::string("S/N: unknown") : printable(s.serial())) << "\n"
          << "Calibration in use: " << (s.onFactory() ? "factory settings" : "user setting") << "\n"
          << "Dead zones, percent of the travel:\n"
          << "  clutch  beginning " << percent(dz[1]) << "  end " << percent(dz[0]) << "\n"
          << "  brake   beginning " << percent(dz[3]) << "\n"
          << "  gas     beginning " << percent(dz[5]) << "  end " << percent(dz[4]) << "\n";
    if (live)
        c.out << "Brake force: " << live->brakeForce << "\n"
              << "Live positions, percent: clutch " << percent(live->positions[0]) << ", brake "
              << percent(live->positions[1]) << ", gas " << percent(live->positions[2]) << "\n";
    else c.out << "No input reports: brake force and positions unknown\n";
    return 0;
}

int exportSettings(CommandContext& c, const std::string& path) {
    Session s(c);
    std::string error;
    if (!s.open("zentrove export", SetLock::Access::Read, error)) return failed(c, error);
    SettingsFile f;
    f.serial = s.serialDigits();
    f.deadZone = s.derived().deadZone;
    const auto live = liveValues(s);
    // The live value is preferred; without an input report the brake force byte of the calibration
    // block stands in, so an export still succeeds on a silent set.
    f.brakeForce = live ? live->brakeForce : s.block().u8(CalibrationBlock::kBrakeForce);
    if (!writeFileAtomically(path, formatSettingsFile(f), error)) return failed(c, error);
    c.out << "Settings of " << (f.serial.empty() ? "the set" : f.serial) << " written to " << printable(path) << "\n";
    return 0;
}

// After a write that was verified, before it is reported: what must also be kept (the demo set's
// memory) is kept, or the command fails.
bool keepWritten(CommandContext& c, std::string& error) {
    // Without a keepWritten callback there is nothing more to keep, which counts as success. When
    // the callback fails, the message says that the set itself has already been changed.
    if (!c.keepWritten || c.keepWritten(error)) return true;
    error = "the set was written, but " + error;
    return false;
}

// The checks run from cheap to costly: the file is read and parsed before the set is locked, then
// the serial and the values are compared with the set, then the backup is saved, and only then is
// anything written. A failure before apply() therefore leaves the set as it was.
int importSettings(CommandContext& c, const std::string& path, bool force) {
    std::string text, error;
    if (!readBoundedFile(path, kMaxSettingsBytes, text, error)) return failed(c, error + "; nothing written");
    std::vector<std::string> warnings;
    const auto file = parseSettingsFile(text, error, &warnings);
    if (!file) return failed(c, printable(path) + ": " + error + "; nothing written");
    for (const std::string& w : warnings) c.err << "zentrove: " << printable(path) << ": " << w << "\n";
    Session s(c);
    if (!s.open("zentrove import", SetLock::Access::Write, error)) return failed(c, error);
    // A file without a serial fits any set. A file that names one is refused by a set whose serial
    // is unknown, because its digits are then empty and differ.
    if (!force && !file->serial.empty() && file->serial != s.serialDigits())
        return failed(c, "the file is from the set " + printable(file->serial) + ", not " + s.serialDigits() +
                             "; --force writes it anyway");
    // The --force option does not lift this check; here it covers only the serial. The check needs
    // the set's own block and limits, so it cannot run before open().
    if (const auto bad = firstNotHeld(s.block(), file->deadZone, file->brakeForce, s.limits())) {
        const std::string field = settingsField(bad->index);
        return failed(c, printable(path) + ": '" + field + "' " + std::to_string(bad->asked) +
                             " cannot be stored in this set (it would read back as " + std::to_string(bad->readsBackAs) +
                             "); the nearest value it can hold is " + std::to_string(bad->nearest) + "; nothing written");
    }
    if (!s.backUp(error)) return failed(c, error);
    // The rebuild starts from a copy of the set's own block, so the session's block stays as it
    // was read.
    CalibrationBlock block = s.block();
    const SetLimits l = s.limits();
    // Worked out before the rebuild changes the block. The closing report then needs nothing from
    // the session, whose settings may have been read again during apply().
    const auto held = heldAs(block, file->deadZone, l);
    rebuildCalibrationBlock(block, file->deadZone, file->brakeForce, l.axisMin, l.axisMax, l.factoryBrakeScale);
    const std::string outcome = s.apply(block, file->deadZone);
    if (!outcome.empty()) return failed(c, outcome);
    if (!keepWritten(c, error)) return failed(c, error);
    c.out << "Written and verified; the set runs on it. " << kUnplugToSave << "\n";
    // Where the set's steps are coarser than the file's units, say what it holds.
    for (const std::size_t i : {1u, 0u, 3u, 5u, 4u})
        if (held[i] != file->deadZone[i])
            c.out << "  " << settingsField(i) << " " << file->deadZone[i] << " is held as " << held[i]
                  << ", the nearest step of the set\n";
    return 0;
}

// The serial is used only in the message; the folder decides what is listed. A file that cannot be
// read as a backup still gets a line, so it does not vanish from view. The word "user" is padded
// to the width of "factory" to keep the paths aligned.
void printBackups(CommandContext& c, const std::string& folder, const std::string& serial) {
    const std::vector<BackupFile> files = scanBackups(folder);
    if (files.empty()) c.out << "no backups of " << printable(serial) << "\n";
    for (const BackupFile& f : files) {
        if (const auto& b = f.backup)
            c.out << b->time << "  " << (b->calibrationId == 1 ? "user   " : "factory") << "  " << printable(f.path) << "\n";
        else c.out << "(unreadable)  " << printable(f.path) << "\n";
    }
}

// The backups of the set named by its serial, else of the only set that has backups, else of
// the attached set.
int listBackupsOfSet(CommandContext& c, const std::optional<std::string>& serial) {
    if (serial) {
        // The serial becomes part of a folder path, so it is accepted only when serialName()
        // leaves it unchanged.
        const std::string name = serialName(*serial);
        if (name != *serial) return failed(c, "'" + printable(*serial) + "' is not a serial number (digits, letters and dashes)");
        printBackups(c, backupFolder(c.stateHome, name), name);
        return 0;
    }
    const std::vector<std::string> serials = serialsWithBackups(c.stateHome);
    // With backups of exactly one set there is no doubt which is meant, so the list works with
    // nothing attached. With none or several, the attached set has to decide.
    if (serials.size() == 1) {
        printBackups(c, backupFolder(c.stateHome, serials[0]), serials[0]);
        return 0;
    }
    Session s(c);
    std::string error;
    if (!s.open("zentrove backups", SetLock::Access::Read, error)) {
        // When the set cannot be opened but several have backups, their serials are named so that
        // the user can repeat the command with one of them.
        if (serials.empty()) return failed(c, error);
        std::string names;
        for (const std::string& n : serials) names += (names.empty() ? "" : ", ") + n;
        return failed(c, error + "; backups are kept of " + names + ": `zentrove backups SERIAL` lists one");
    }
    // The folder is looked up with the same full serial text that backUp() saves under, so both
    // reach the same place.
    printBackups(c, backupFolder(c.stateHome, s.serial()), serialName(s.serial()));
    return 0;
}

int restore(CommandContext& c, const std::string& path, bool force) {
    std::string error, warning;
    const auto backup = readBackup(path, error, &warning);
    if (!backup) return failed(c, printable(error) + "; nothing written");
    if (!warning.empty()) c.err << "zentrove: " << printable(path) << ": " << warning << "\n";
    Session s(c);
    if (!s.open("zentrove restore", SetLock::Access::Write, error)) return failed(c, error);
    // Unlike in import, a backup with an empty serial is not waved through: it has to equal the
    // set's own name unless --force is given.
    if (!force && backup->serial != serialName(s.serial()))
        return failed(c, "the backup is of the set " + backup->serial + ", not " + serialName(s.serial()) +
                             "; --force writes it anyway");
    // A backup taken while the set ran on its factory calibration is restored by switching back to
    // that calibration; the block in the backup is not written.
    if (backup->calibrationId == feature::kFactoryCalibration) {
        if (!s.backUp(error)) return failed(c, error);
        FeatureChannel ch = s.channel();
        if (!returnToFactory(ch).switched) return failed(c, "the calibration id was not switched to factory settings");
    } else {
        // Judged with the brake scale of the attached set, hence after open(). With --force the
        // problem becomes a warning and the block is written as it is.
        if (const std::string problem = blockProblem(backup->block, s.probe().factoryBrakeScale); !problem.empty()) {
            if (!force) return failed(c, path + ": the backup's block makes no sense: " + problem + "; nothing written (--force writes it anyway)");
            c.err << "zentrove: " << printable(path) << ": the backup's block makes no sense: " << problem << "; written as --force asks\n";
        }
        if (!s.backUp(error)) return failed(c, error);
        // The echo in apply() needs the dead zones beside the block. A backup holds only the
        // block, so they are derived from it and both describe the same settings.
        const DerivedSettings d = deriveSettings(backup->block, s.probe().factoryBrakeScale);
        const std::string outcome = s.apply(backup->block, d.deadZone);
        if (!outcome.empty()) return failed(c, outcome);
    }
    if (!keepWritten(c, error)) return failed(c, error);
    c.out << "Restored the backup of " << backup->time << ". " << kUnplugToSave << "\n";
    return 0;
}

int reset(CommandContext& c) {
    Session s(c);
    std::string error;
    if (!s.open("zentrove reset", SetLock::Access::Write, error)) return failed(c, error);
    if (!s.backUp(error)) return failed(c, error);
    FeatureChannel ch = s.channel();
    const bool switched = returnToFactory(ch).switched;
    s.readSettings();
    if (!switched) return failed(c, "the calibration id was not switched to factory settings");
    if (!keepWritten(c, error)) return failed(c, error);
    c.out << "The set runs on its factory calibration. " << kUnplugToSave << "\n";
    return 0;
}

}  // namespace

int runCommand(const CommandLine& cl, CommandContext& c) {
    // Empty when there is no operand. The backups command looks at the operands itself, because
    // there a missing serial means something other than an empty one.
    const std::string file = cl.operands.empty() ? "" : cl.operands[0];
    if (cl.command == "list") return list(c);
    if (cl.command == "info") return info(c, cl.json);
    if (cl.command == "export") return exportSettings(c, file);
    if (cl.command == "import") return importSettings(c, file, cl.force);
    if (cl.command == "backups")
        return listBackupsOfSet(c, cl.operands.empty() ? std::nullopt : std::optional<std::string>(cl.operands[0]));
    if (cl.command == "restore") return restore(c, file, cl.force);
    if (cl.command == "reset") return reset(c);
    c.err << "zentrove: unknown command '" << cl.command << "'\n";
    return 2;
}

// ---------------------------------------------------------------------------------------------
// The settings file

std::string formatSettingsFile(const SettingsFile& f) {
    // The ordered JSON type keeps fields in the order they are added, so the file reads from
    // format down to brakeForce instead of alphabetically. The brake's end, index 2, is not
    // written.
    json j;
    j["format"] = "zentrove-settings";
    j["version"] = 1;
    j["serial"] = f.serial;
    j["deadZones"] = {{"clutch", {{"beginning", f.deadZone[1]}, {"end", f.deadZone[0]}}},
                      {"brake", {{"beginning", f.deadZone[3]}}},
                      {"gas", {{"beginning", f.deadZone[5]}, {"end", f.deadZone[4]}}}};
    j["brakeForce"] = f.brakeForce;
    return j.dump(2) + "\n";
}

namespace {

std::optional<SettingsFile> parseSettingsJson(const json& j, std::string& error, std::vector<std::string>* warnings) {
    if (!j.is_object()) {
        error = "not a settings file (JSON, but not an object)";
        return std::nullopt;
    }
    const auto format = j.find("format");
    const auto version = j.find("version");
    // Format and version are checked ahead of the other fields, so some other JSON object is
    // turned away as such and not for a missing dead zone.
    if (format == j.end() || !format->is_string() || *format != "zentrove-settings") {
        error = "field 'format' must be \"zentrove-settings\"";
        return std::nullopt;
    }
    // Only the integer 1 passes; 1.0 is a floating-point number to the parser, and "1" is a
    // string.
    if (version == j.end() || !version->is_number_integer() || *version != 1) {
        error = "field 'version' must be 1";
        return std::nullopt;
    }
    // What this program does not know is named, not silently taken.
    auto unknown = [&](const json& object, std::initializer_list<const char*> known, const std::string& where) {
        // Says nothing about a value that is no object; that is left to the checks that follow,
        // which turn it into an error. The warnings do not stop the parse.
        if (warnings == nullptr || !object.is_object()) return;
        for (const auto& item : object.items()) {
            const std::string& key = item.key();
            if (std::none_of(known.begin(), known.end(), [&key](const char* k) { return key == k; }))
                warnings->push_back("unknown field '" + printable(where + key) + "' ignored");
        }
    };
    unknown(j, {"format", "version", "serial", "deadZones", "brakeForce"}, "");
    SettingsFile f;
    // A field that is missing, of another type, or out of its range is named.
    auto number = [&](const json& parent, const std::string& name, const std::string& field, std::int32_t hi,
                      std::int32_t& into) {
        // A parent that is no object counts as lacking the field: with "clutch": 5 the error says
        // that 'deadZones.clutch.beginning' is missing.
        const auto v = parent.is_object() ? parent.find(name) : parent.end();
        if (!parent.is_object() || v == parent.end()) {
            error = "field '" + field + "' is missing";
            return false;
        }
        if (!v->is_number_integer()) {
            error = "field '" + field + "' must be a whole number";
            return false;
        }
        // The range is checked in 64 bits before narrowing. Converted first, 4294967297 would
        // become 1 and pass; here it exceeds the limit and is refused. The sign is looked at
        // separately because -1 read as unsigned would be a huge number. Integers too large for 64
        // bits are parsed as floating point and have already failed the whole-number test.
        const bool negative = v->is_number_unsigned() ? false : v->get<std::int64_t>() < 0;
        const std::uint64_t n = negative ? 0 : v->get<std::uint64_t>();
        if (negative || n > static_cast<std::uint64_t>(hi)) {
            error = "field '" + field + "' must be within 0.." + std::to_string(hi);
            return false;
        }
        into = static_cast<std::int32_t>(n);
        return true;
    };
    // The serial is optional. Left out, it stays empty, and import then skips the comparison with
    // the set.
    if (const auto serial = j.find("serial"); serial != j.end()) {
        if (!serial->is_string()) {
            error = "field 'serial' must be a string";
            return std::nullopt;
        }
        f.serial = serial->get<std::string>();
    }
    const auto dzField = j.find("deadZones");
    // An absent object becomes a JSON null, so the number checks below report its first field as
    // missing. One that is present with another type gets its own message.
    const json dz = dzField != j.end() ? *dzField : json();
    if (dzField != j.end() && !dz.is_object()) {
        error = "field 'deadZones' must be an object";
        return std::nullopt;
    }
    unknown(dz, {"clutch", "brake", "gas"}, "deadZones.");
    auto axis = [&](const char* name) {
        // An absent pedal gives a JSON null, which passes through the warnings silently and is
        // then reported by number().
        const auto a = dz.is_object() ? dz.find(name) : dz.end();
        return dz.is_object() && a != dz.end() ? *a : json();
    };
    unknown(axis("clutch"), {"beginning", "end"}, "deadZones.clutch.");
    unknown(axis("brake"), {"beginning"}, "deadZones.brake.");
    unknown(axis("gas"), {"beginning", "end"}, "deadZones.gas.");
    // The && chain stops at the first bad field, so the error names the first in this order and is
    // not overwritten by a later one. Index 2, the brake's end, has no field and keeps its initial
    // 0.
    const bool ok = number(axis("clutch"), "beginning", "deadZones.clutch.beginning", 65535, f.deadZone[1]) &&
                    number(axis("clutch"), "end", "deadZones.clutch.end", 65535, f.deadZone[0]) &&
                    number(axis("brake"), "beginning", "deadZones.brake.beginning", 65535, f.deadZone[3]) &&
                    number(axis("gas"), "beginning", "deadZones.gas.beginning", 65535, f.deadZone[5]) &&
                    number(axis("gas"), "end", "deadZones.gas.end", 65535, f.deadZone[4]) &&
                    number(j, "brakeForce", "brakeForce", 100, f.brakeForce);
    if (!ok) return std::nullopt;
    return f;
}

}  // namespace

std::optional<SettingsFile> parseSettingsFile(std::string_view text, std::string& error,
                                              std::vector<std::string>* warnings) {
    // Checked ahead of the parser, so that text behind a NUL cannot go unnoticed, and the offset
    // helps to find it.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        error = "not a settings file (a NUL byte at offset " + std::to_string(nul) + ")";
        return std::nullopt;
    }
    try {
        // The last argument turns off exceptions for syntax errors; the parser returns a discarded
        // value instead, which is tested next. The catch below is for what else the library or the
        // allocator may throw.
        const json j = json::parse(text, nullptr, false);
        if (j.is_discarded()) {
            error = "not JSON";
            return std::nullopt;
        }
        return parseSettingsJson(j, error, warnings);
    } catch (const std::exception& e) {
        error = std::string("not a settings file (") + e.what() + ")";
        return std::nullopt;
    }
}

// The index is twice the pedal's number, plus one for the beginning: 5 is 2 * 2 + 1, the gas
// pedal's beginning. An index past 5 gives the name of the whole object.
std::string settingsField(std::size_t deadZoneIndex) {
    static constexpr const char* kFields[] = {"deadZones.clutch.end",    "deadZones.clutch.beginning",
                                              "deadZones.brake.end",     "deadZones.brake.beginning",
                                              "deadZones.gas.end",       "deadZones.gas.beginning"};
    return deadZoneIndex < 6 ? kFields[deadZoneIndex] : "deadZones";
}

}  // namespace zentrove

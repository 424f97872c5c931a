/*
 * Imitates a pedal set: feature reports read and change a 256-byte memory, and input streams
 * deliver reports built from that memory, the pedal positions and the last output report. One
 * mutex guards all state, and the methods ending in Locked expect the caller to hold it. Reports
 * are not queued: a stream counts how many it has delivered, compares that with how many periods
 * have passed, and builds the next one on demand. Waiting readers sleep on cv_, so a change that
 * could end their wait has to notify it. With a simulated clock, settle() lets the caller wait
 * until the readers have caught up.
 */
#include "simulator/SimulatedPedalSet.h"

#include <cstdio>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "pedalset/Bytes.h"
#include "pedalset/FeatureReport.h"

namespace zentrove {
namespace {

// Maps each position from 0..1 onto its sensor's range, clamping first so that the result stays
// within it. With a sensor of 900..33900, a half-pressed pedal gives 900 + 0.5 x 33000 = 17400.
std::array<std::uint16_t, 3> rawFor(const std::array<double, 3>& pedals) {
    std::array<std::uint16_t, 3> raw{};
    for (std::size_t i = 0; i < 3; ++i) {
        const double f = std::clamp(pedals[i], 0.0, 1.0);
        const double lo = SimulatedPedalSet::kRawLow[i], hi = SimulatedPedalSet::kRawHigh[i];
        raw[i] = static_cast<std::uint16_t>(std::lround(lo + f * (hi - lo)));
    }
    return raw;
}

}  // namespace

// Needs mutex_ held. A negative count means no unplugging is planned. With 2, two feature
// transfers pass and the third finds 0 and unplugs; the count is then -1, so the set can be
// plugged in again without a second unplug.
void SimulatedPedalSet::countTowardsUnplug() {
    if (faults_.unplugAfter < 0) return;
    if (faults_.unplugAfter-- == 0) {
        plugged_ = false;
        cv_.notify_all();
    }
}

CalibrationBlock SimulatedPedalSet::factoryCalibration() {
    using B = CalibrationBlock;
    CalibrationBlock b;
    // Bytes the tool never interprets carry values of their own, so that a write-back that
    // loses them shows.
    b.bytes[0] = 0x5A;
    b.bytes[1] = 0x01;
    b.bytes[3] = 0x07;
    for (int i = 0; i < 8; ++i) {
        b.bytes[23 + i] = static_cast<std::uint8_t>(0xA0 + i);
        b.bytes[41 + i] = static_cast<std::uint8_t>(0xB0 + i);
    }
    // Clutch: sensor 900..33900; beginning 500 and end 1000 raw units of dead zone.
    b.setU16(B::kClutchBeginning, 500);
    b.setU16(B::kClutchEnd, 1000);
    b.setU16(B::kClutchMinimum, 1400);
    b.setF32(B::kClutchScale, 65535.0f / 31500.0f);
    // Brake: sensor 3000..40000; its beginning in per mille of the span.
    b.setU16(B::kBrakeMinimum, 4000);
    b.setF32(B::kBrakeScale, 65535.0f / 36000.0f);
    b.setU16(B::kBrakeBeginning, 28);
    b.setU8(B::kBrakeForce, 60);
    // Gas: sensor 700..33700.
    b.setU16(B::kGasBeginning, 300);
    b.setU16(B::kGasEnd, 1200);
    b.setU16(B::kGasMinimum, 1000);
    b.setF32(B::kGasScale, 65535.0f / 31500.0f);
    return b;
}

SimulatedPedalSet::SimulatedPedalSet() {
    const CalibrationBlock f = factoryCalibration();
    // Both blocks start out equal, so switching the calibration id changes nothing until the user
    // block is written.
    std::copy(f.bytes.begin(), f.bytes.end(), memory_.begin() + feature::kAddrFactoryBlock);
    std::copy(f.bytes.begin(), f.bytes.end(), memory_.begin() + feature::kAddrUserBlock);
    // a = 108312345, b = 6789018: "19-38-12345-678901-8".
    serial_ = {0x02, 0x19, 0xB7, 0x74, 0x06, 0x9A, 0x97, 0x67, 0x00};
}

std::string SimulatedPedalSet::memoryImage() const {
    std::lock_guard lock(mutex_);
    // With both numbers at 255 the head takes 57 characters and its terminator, so it fits.
    char head[64];
    std::snprintf(head, sizeof head, "zentrove-simulated-set 1\nid %u\nmanufacturing %u\nmemory ",
                  static_cast<unsigned>(calibrationId_), static_cast<unsigned>(manufacturing_));
    std::string text = head;
    // Two hex digits and the terminator.
    char byte[3];
    for (std::uint8_t v : memory_) {
        std::snprintf(byte, sizeof byte, "%02X", v);
        text += byte;
    }
    return text + "\n";
}

// Restores what memoryImage() wrote. Parsing goes into locals and the set is changed only at the
// end, so a malformed image leaves it as it was. Firmware version, serial field and pedal
// positions are not part of the image.
bool SimulatedPedalSet::loadMemoryImage(const std::string& image) {
    unsigned id = 0, m = 0;
    int used = 0;
    // The count from sscanf leaves out %n, so 2 only says that both numbers were read; used stays
    // 0 unless the text up to the memory digits matched too. The size check makes sure 512
    // characters follow, so the loop does not read past the end.
    if (std::sscanf(image.c_str(), "zentrove-simulated-set 1\nid %u\nmanufacturing %u\nmemory %n", &id, &m, &used) != 2 ||
        used == 0 || id > 255 || m > 255 || image.size() < static_cast<std::size_t>(used) + 2 * 256)
        return false;
    std::array<std::uint8_t, 256> memory{};
    for (std::size_t i = 0; i < memory.size(); ++i) {
        unsigned v = 0;
        if (std::sscanf(image.c_str() + used + 2 * i, "%2x", &v) != 1) return false;
        memory[i] = static_cast<std::uint8_t>(v);
    }
    std::lock_guard lock(mutex_);
    memory_ = memory;
    calibrationId_ = static_cast<std::uint8_t>(id);
    manufacturing_ = static_cast<std::uint8_t>(m);
    return true;
}

HidCaps SimulatedPedalSet::caps() const {
    std::lock_guard lock(mutex_);
    return caps_;
}

void SimulatedPedalSet::setCaps(const HidCaps& caps) {
    std::lock_guard lock(mutex_);
    caps_ = caps;
}

HidResult SimulatedPedalSet::setFeature(const std::uint8_t* data, std::size_t length) {
    std::lock_guard lock(mutex_);
    // Counted before the plug check, so the transfer that uses up the count already fails with
    // ENODEV.
    countTowardsUnplug();
    if (!plugged_) return HidResult::failed(ENODEV);
    if (data == nullptr || length < 4) return HidResult::failed(EINVAL);
    // Logged before the refusals below, so that the log also shows requests the set turned down.
    log_.push_back({'S', data[feature::kCommand], std::vector<std::uint8_t>(data, data + length)});
    if (faults_.failSetFeature || data[0] != feature::kReportId) return HidResult::failed(EPIPE);
    // Payload bytes beyond a short report read as 0 instead of running past the caller's buffer.
    auto at = [&](std::size_t i) -> std::uint8_t { return i < length ? data[i] : 0; };
    switch (data[feature::kCommand]) {
        case feature::kCmdSelect: selected_ = at(feature::kPayload); break;
        case feature::kCmdWriteBlock: {
            const std::size_t address = at(feature::kWriteAddress);
            const std::size_t count = at(feature::kWriteCount);
            // Stops at the declared count, the end of the report or the end of memory, whichever
            // comes first: a count of 32 at address 0xF0 stores at most 16 bytes and does not wrap
            // round to address 0.
            for (std::size_t i = 0; i < count && feature::kWriteData + i < length && address + i < memory_.size(); ++i)
                memory_[address + i] = data[feature::kWriteData + i];
            // Flips bits in the block's sixth byte after storing it, so the write reports success
            // but a read-back differs.
            if (faults_.corruptWriteBack && address + 5 < memory_.size()) memory_[address + 5] ^= 0x5A;
            break;
        }
        case feature::kCmdSetCalibration:
            // An ignored switch still succeeds; only the calibration id in a later response shows
            // that it did not happen.
            if (!faults_.idSwitchIgnored) calibrationId_ = at(feature::kPayload);
            break;
        case feature::kCmdSetManufacturing: manufacturing_ = at(feature::kPayload + 1); break;
        default: break;  // 0x03 opens or closes a session; nothing to keep
    }
    return HidResult::ok();
}

HidResult SimulatedPedalSet::getFeature(std::uint8_t* data, std::size_t length) {
    std::lock_guard lock(mutex_);
    countTowardsUnplug();
    if (!plugged_) return HidResult::failed(ENODEV);
    if (data == nullptr || length == 0) return HidResult::failed(EINVAL);
    // The entry goes in empty and gets its bytes after a successful read, so a refused read stays
    // in the log without data.
    log_.push_back({'G', 0, {}});
    // The caller puts the wanted report id in the first byte, which the answer then overwrites.
    if (faults_.failGetFeature || data[0] != feature::kReportId) return HidResult::failed(EPIPE);
    feature::Report r{};
    r[feature::kId] = feature::kReportId;
    r[feature::kFirmwareMinor] = firmwareMinor_;
    r[feature::kFirmwareMajor] = firmwareMajor_;
    std::copy(serial_.begin(), serial_.end(), r.begin() + feature::kSerialField);
    r[feature::kManufacturing] = manufacturing_;
    r[feature::kCalibrationId] = calibrationId_;
    r[feature::kAddressEcho] = selected_;
    // The chunk starts at the address of the last select command. Near the end of memory the
    // remaining data bytes stay 0.
    for (std::size_t i = 0; i < feature::kDataSize && selected_ + i < memory_.size(); ++i)
        r[feature::kData + i] = memory_[selected_ + i];
    // A short answer carries 8 real bytes and is padded with zeros, yet still succeeds, so the
    // caller has to notice it from the content.
    const std::size_t n = faults_.shortGetFeature ? std::min<std::size_t>(8, length) : std::min(length, r.size());
    std::copy_n(r.begin(), n, data);
    std::fill(data + n, data + length, 0);
    log_.back().bytes.assign(data, data + length);
    return HidResult::ok();
}

// Keeps the report so that later input reports can echo it. A refused write is logged but leaves
// the previous echo in place. Output writes do not count towards a planned unplug.
HidResult SimulatedPedalSet::writeOutput(const std::uint8_t* data, std::size_t length) {
    std::lock_guard lock(mutex_);
    if (!plugged_) return HidResult::failed(ENODEV);
    if (data == nullptr || caps_.OutputReportByteLength == 0) return HidResult::failed(EINVAL);
    log_.push_back({'O', 0, std::vector<std::uint8_t>(data, data + length)});
    if (faults_.failOutputWrite) return HidResult::failed(EPIPE);
    lastOutput_.assign(data, data + length);
    return HidResult::ok();
}

std::vector<std::uint8_t> SimulatedPedalSet::inputReport() {
    std::lock_guard lock(mutex_);
    return inputReportLocked(reportClock_ != nullptr ? reportClock_->now() : 0);
}

// Builds the report for time `at`; needs mutex_ held. The length comes from the caps, and put()
// drops positions beyond it, so shortened reports work.
std::vector<std::uint8_t> SimulatedPedalSet::inputReportLocked(std::uint32_t at) const {
    std::vector<std::uint8_t> r(caps_.InputReportByteLength, 0);
    if (r.empty()) return r;
    auto put = [&r](std::size_t i, std::uint8_t v) {
        if (i < r.size()) r[i] = v;
    };
    put(0, 0x01);
    // The block in use supplies both the brake force and the inversion flag, so switching
    // calibration can change the raw brake value.
    const std::size_t blockAt = calibrationId_ == feature::kUserCalibration ? feature::kAddrUserBlock
                                                                           : feature::kAddrFactoryBlock;
    put(input::kBrakeForce, memory_[blockAt + CalibrationBlock::kBrakeForce]);
    // A motion needs a clock to give it a time; without one the fixed positions apply.
    std::array<std::uint16_t, 3> raw = rawFor(motion_ && reportClock_ != nullptr ? motion_(at) : pedals_);
    // The sensor of a block with the inversion flag is mounted the other way round.
    if (memory_[blockAt + CalibrationBlock::kAxisFlags] & CalibrationBlock::kInvertBrakeFlag) raw[1] ^= 0xFFFF;
    put(input::kGasRaw, static_cast<std::uint8_t>(raw[2]));
    put(input::kGasRaw + 1, static_cast<std::uint8_t>(raw[2] >> 8));
    put(input::kClutchRaw, static_cast<std::uint8_t>(raw[0]));
    put(input::kClutchRaw + 1, static_cast<std::uint8_t>(raw[0] >> 8));
    put(input::kBrakeRaw, static_cast<std::uint8_t>(raw[1]));
    put(input::kBrakeRaw + 1, static_cast<std::uint8_t>(raw[1] >> 8));
    if (!faults_.noEcho) {
        for (std::size_t i = 0; i < echo::kEchoedCount; ++i) {
            const std::size_t from = echo::kEchoedFirst + i;
            // Zeros until an output report has been accepted, and for positions beyond its length.
            put(echo::kEchoInInput + i, from < lastOutput_.size() ? lastOutput_[from] : 0);
        }
    }
    // Fills the tail with a pattern that tells positions apart: byte 40 gets 0xC0 + 8 = 0xC8. It
    // repeats every 32 bytes.
    for (std::size_t i = echo::kEchoInInput + echo::kEchoedCount; i < r.size(); ++i)
        r[i] = static_cast<std::uint8_t>(0xC0 + (i & 0x1F));
    return r;
}

// ---------------------------------------------------------------------------------------------
// Input streams

class SimulatedPedalSet::Stream final : public InputStream {
public:
    // Keeps a plain reference, so the set must outlive its streams. The state is shared with the
    // set's list, where settle() examines it.
    Stream(SimulatedPedalSet& set, std::shared_ptr<StreamState> st) : set_(set), st_(std::move(st)) {}
    ~Stream() override {
        std::lock_guard lock(set_.mutex_);
        // Takes the stream off the list and wakes settle(), which would otherwise go on waiting
        // for a reader that is gone.
        set_.streams_.remove(st_);
        set_.cv_.notify_all();
    }

    Result read(std::uint8_t* buffer, std::size_t length, std::size_t& transferred) override {
        std::unique_lock lock(set_.mutex_);
        while (true) {
            if (const Result r = takeLocked(buffer, length, transferred); r != Result::Empty) return r;
            // Tells settle() that this reader found nothing due and is about to sleep. The wait
            // releases the mutex, and the loop checks again after each wake-up, whatever caused
            // it.
            st_->blocked = true;
            set_.cv_.notify_all();
            // In real time, until the next report's time to the microsecond: reports come at
            // their period, as from a device's interrupt endpoint.
            if (set_.realTime_)
                set_.cv_.wait_until(lock, st_->realStart + (st_->delivered + 1) * std::chrono::milliseconds(set_.reportPeriod_));
            else set_.cv_.wait(lock);
            st_->blocked = false;
        }
    }

    Result readQueued(std::uint8_t* buffer, std::size_t length, std::size_t& transferred) override {
        std::lock_guard lock(set_.mutex_);
        return takeLocked(buffer, length, transferred);
    }

    // Pauses for `ms` or until a stop. In simulated time the pause ends once the clock has moved
    // on far enough and something notifies cv_, as settle() does. Without a clock and outside real
    // time it returns at once.
    Result rest(std::uint32_t ms) override {
        std::unique_lock lock(set_.mutex_);
        const auto stopped = [this] { return st_->stop; };
        if (set_.realTime_) {
            set_.cv_.wait_for(lock, std::chrono::milliseconds(ms), stopped);
        } else if (set_.reportClock_ != nullptr) {
            st_->resting = true;
            st_->restFrom = set_.reportClock_->now();
            st_->restMs = ms;
            set_.cv_.notify_all();
            set_.cv_.wait(lock, [this] { return st_->stop || !set_.restingLocked(*st_); });
            st_->resting = false;
        }
        return st_->stop ? Result::Stopped : Result::Empty;
    }

    Time arrival() const override {
        std::lock_guard lock(set_.mutex_);
        return st_->arrival;
    }

    Result waitForStop() override {
        std::unique_lock lock(set_.mutex_);
        // Stays set, since from here on the stream reads nothing more; settle() no longer waits
        // for it.
        st_->idle = true;
        set_.cv_.notify_all();
        set_.cv_.wait(lock, [this] { return st_->stop; });
        return Result::Stopped;
    }

    void requestStop() override {
        std::lock_guard lock(set_.mutex_);
        st_->stop = true;
        set_.cv_.notify_all();
    }

private:
    // The next report that is due, with the pedals where they were at its time.
    Result takeLocked(std::uint8_t* buffer, std::size_t length, std::size_t& transferred) {
        // Stop comes before failure, so a reader told to stop sees Stopped even if the set was
        // unplugged as well.
        if (st_->stop) return Result::Stopped;
        if (!set_.plugged_ || set_.faults_.failInputReads) return Result::Failed;
        if (st_->delivered >= set_.dueLocked(*st_)) return Result::Empty;
        // Counted first, so the first report belongs to one period after opening: with start 1000
        // and period 8, the third is timed 1024.
        ++st_->delivered;
        const auto sinceStart = st_->delivered * std::chrono::milliseconds(set_.reportPeriod_);
        std::uint32_t at = st_->start + static_cast<std::uint32_t>(sinceStart.count());
        if (set_.realTime_) {
            st_->arrival = st_->realStart + sinceStart;
            const auto late = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - st_->arrival);
            // Converts the arrival to the report clock by going back from its present time: at
            // 5000 and 3 ms late, the pedals are taken at 4997. A negative delay counts as 0.
            at = (set_.reportClock_ != nullptr ? set_.reportClock_->now() : 0) - static_cast<std::uint32_t>(std::max<std::int64_t>(late.count(), 0));
        } else {
            st_->arrival = std::chrono::steady_clock::now();
        }
        const std::vector<std::uint8_t> r = set_.inputReportLocked(at);
        transferred = std::min(length, r.size());
        std::copy_n(r.begin(), transferred, buffer);
        set_.cv_.notify_all();
        return Result::Report;
    }

    SimulatedPedalSet& set_;
    std::shared_ptr<StreamState> st_;
};

bool SimulatedPedalSet::restingLocked(const StreamState& st) const {
    return st.resting && reportClock_ != nullptr && reportClock_->now() - st.restFrom < st.restMs;
}

void SimulatedPedalSet::setReportTiming(Clock* clock, std::uint32_t periodMs, bool realTime) {
    std::lock_guard lock(mutex_);
    reportClock_ = clock;
    // At least 1 ms, because dueLocked() divides by it.
    reportPeriod_ = std::max<std::uint32_t>(periodMs, 1);
    realTime_ = realTime;
    cv_.notify_all();
}

// Reports due since the stream was opened, including those already delivered: 25 ms at a period of
// 8 gives 3. A reader that falls behind gets the missed reports one by one.
std::uint64_t SimulatedPedalSet::dueLocked(const StreamState& st) const {
    if (reportClock_ == nullptr) return 0;
    if (realTime_)
        return static_cast<std::uint64_t>((std::chrono::steady_clock::now() - st.realStart) /
                                          std::chrono::milliseconds(reportPeriod_));
    return (reportClock_->now() - st.start) / reportPeriod_;
}

// Each stream has its own start and count, so several can read side by side without taking reports
// from each other.
std::unique_ptr<InputStream> SimulatedPedalSet::openInputStream() {
    std::lock_guard lock(mutex_);
    if (!plugged_) return nullptr;
    auto st = std::make_shared<StreamState>();
    st->start = reportClock_ != nullptr ? reportClock_->now() : 0;
    st->realStart = std::chrono::steady_clock::now();
    streams_.push_back(st);
    return std::make_unique<Stream>(*this, st);
}

void SimulatedPedalSet::settle() {
    std::unique_lock lock(mutex_);
    // Advancing the clock does not wake sleepers by itself, so readers are woken here to look at
    // the new time.
    cv_.notify_all();
    // Bounded, so that a reader that never comes back cannot hang a test for good.
    cv_.wait_for(lock, std::chrono::seconds(5), [this] {
        for (const auto& st : streams_) {
            // Being blocked is not enough: a woken reader that has not yet got the mutex still has
            // the flag set, so its delivered count must have reached the due count too.
            const bool caughtUp = (st->blocked && st->delivered >= dueLocked(*st)) || restingLocked(*st);
            if (!(st->stop || st->idle || caughtUp)) return false;
        }
        return true;
    });
}

void SimulatedPedalSet::setPedals(double clutch, double brake, double gas) {
    std::lock_guard lock(mutex_);
    pedals_ = {clutch, brake, gas};
}

// The motion is called while mutex_ is held, so it should be quick and not call back into the set.
void SimulatedPedalSet::setMotion(Motion motion) {
    std::lock_guard lock(mutex_);
    motion_ = std::move(motion);
}

void SimulatedPedalSet::setPlugged(bool plugged) {
    std::lock_guard lock(mutex_);
    plugged_ = plugged;
    // Wakes blocked readers, whose next look then ends in Failed when the set is gone. Memory and
    // log survive unplugging.
    cv_.notify_all();
}
bool SimulatedPedalSet::plugged() const {
    std::lock_guard lock(mutex_);
    return plugged_;
}
// Any number of shared holders or one exclusive holder; it refuses at once instead of waiting.
// With one shared holder, another shared request succeeds and an exclusive one fails.
bool SimulatedPedalSet::tryLock(bool exclusive) {
    std::lock_guard lock(mutex_);
    if (lockWriter_ || (exclusive && lockReaders_ > 0)) return false;
    if (exclusive) lockWriter_ = true;
    else ++lockReaders_;
    return true;
}
// The mode must be the one given to tryLock(), since it decides which of the two records is
// released.
void SimulatedPedalSet::unlock(bool exclusive) {
    std::lock_guard lock(mutex_);
    if (exclusive) lockWriter_ = false;
    else --lockReaders_;
}
void SimulatedPedalSet::setFaults(const Faults& f) {
    std::lock_guard lock(mutex_);
    faults_ = f;
    // A reader already asleep has to wake to notice failing input reads.
    cv_.notify_all();
}
SimulatedPedalSet::Faults SimulatedPedalSet::faults() const {
    std::lock_guard lock(mutex_);
    // The unplug count in this copy is what remains, not what was set.
    return faults_;
}
std::uint8_t SimulatedPedalSet::manufacturingByte() const {
    std::lock_guard lock(mutex_);
    return manufacturing_;
}
void SimulatedPedalSet::setManufacturingByte(std::uint8_t m) {
    std::lock_guard lock(mutex_);
    manufacturing_ = m;
}
std::uint8_t SimulatedPedalSet::calibrationId() const {
    std::lock_guard lock(mutex_);
    return calibrationId_;
}
// Sets the id directly: no log entry, and the ignored-switch fault does not apply.
void SimulatedPedalSet::setCalibrationId(std::uint8_t id) {
    std::lock_guard lock(mutex_);
    calibrationId_ = id;
}
CalibrationBlock SimulatedPedalSet::block(std::uint8_t address) const {
    std::lock_guard lock(mutex_);
    CalibrationBlock b;
    for (std::size_t i = 0; i < b.bytes.size() && address + i < memory_.size(); ++i) b.bytes[i] = memory_[address + i];
    return b;
}
// Writes straight to memory, without a log entry or the write-back corruption, and drops bytes
// beyond its end.
void SimulatedPedalSet::setBlock(std::uint8_t address, const CalibrationBlock& b) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < b.bytes.size() && address + i < memory_.size(); ++i) memory_[address + i] = b.bytes[i];
}
void SimulatedPedalSet::setFirmware(std::uint8_t major, std::uint8_t minor) {
    std::lock_guard lock(mutex_);
    firmwareMajor_ = major;
    firmwareMinor_ = minor;
}
void SimulatedPedalSet::setSerialField(const std::array<std::uint8_t, 9>& field) {
    std::lock_guard lock(mutex_);
    serial_ = field;
}
std::vector<SimulatedPedalSet::Exchange> SimulatedPedalSet::exchanges() const {
    // Returns a copy, so the caller can go through it while other threads add exchanges.
    std::lock_guard lock(mutex_);
    return log_;
}
void SimulatedPedalSet::clearExchanges() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

}  // namespace zentrove

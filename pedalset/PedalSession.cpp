/*
 * Runs one connection to a pedal set: it finds, locks and opens the device, probes it, starts a
 * reader thread on its input reports, and reads, writes or resets the calibration over a feature
 * channel made afresh for each sequence. The reader decodes reports into live_ with axisMin_,
 * axisMax_ and the flags of block_, while the calling thread replaces those as settings are read
 * or written. mutex_ guards what the two threads share and is not held across a transfer or a
 * sleep. connect() comes first, since the device, its report lengths and the factory brake scale
 * come from it; readSettings() then replaces the provisional axis ranges.
 */
#include "pedalset/PedalSession.h"

#include <algorithm>

#include "pedalset/Apply.h"
#include "pedalset/InputDecoder.h"
#include "pedalset/InputReader.h"
#include "platform/Event.h"
#include "platform/Messages.h"

namespace zentrove {

// Expects a failed result: success is not told apart and would read as a failed transfer.
std::string transportProblem(const HidResult& result) {
    // TRANSLATORS: %1 is the system's reason ("No such device"); the text goes after a colon or
    // before "; the write is not confirmed".
    if (result.error() == ENODEV) return tr("the set was unplugged (%1)", result.reason());
    // TRANSLATORS: %1 is the system's reason ("Broken pipe").
    return tr("a transfer to the set failed (%1)", result.reason());
}

PedalSession::PedalSession(Setup setup) : s_(std::move(setup)) {}

// Late readers are joined before the members go, because their decode callback uses this session's
// mutex_, live_ and block_; that join has no time limit. No closing command is sent here, only by
// close().
PedalSession::~PedalSession() {
    disconnect();
    for (std::thread& t : strayReaders_) t.join();
}

// Each channel starts without a failure, so its failure() speaks only for the sequence run on it.
// With no device or a feature length of 0 it transfers nothing and reads yield zeros.
FeatureChannel PedalSession::channel() {
    return FeatureChannel(device_.get(), caps_.FeatureReportByteLength, s_.clock, s_.traffic, vendorOf(s_.identity));
}

PedalSession::ConnectOutcome PedalSession::connect() { return connect(Locking{}); }

PedalSession::ConnectOutcome PedalSession::connect(const Locking& locking) {
    ConnectOutcome out;
    disconnect();
    found_ = false;
    info_ = {};
    caps_ = {};
    facts_ = {};
    for (const HidDeviceInfo& candidate : s_.hid.enumerate()) {
        if (candidate.productIdentity != s_.identity) continue;
        found_ = true;
        info_ = candidate;
        if (!locking.folder.empty()) {
            SetLock::Result r = SetLock::acquire(locking.folder, candidate.path, locking.who, locking.access);
            userLock_ = std::move(r.lock);
            // A lock in use ends the search, even if another matching set follows. One that could
            // not be taken for another reason does so only when the folder is required; otherwise
            // the connection goes on without it and userLockProblem tells why.
            if (userLock_ == nullptr && (r.inUse || locking.folderRequired)) {
                out.userLockInUse = r.inUse;
                out.userLockRefusal = r.why;
                out.result = Connected::Refused;
                return out;
            }
            if (userLock_ == nullptr) out.userLockProblem = r.why;
        }
        device_ = s_.hid.open(candidate.path);
        if (device_ != nullptr) break;
        // Once set it stays set, even if a later candidate opens.
        out.permissionDenied = out.permissionDenied || s_.hid.lastOpenDenied();
    }
    if (!found_) return out;
    if (device_ == nullptr) {
        userLock_.reset();
        out.result = Connected::NotOpened;
        return out;
    }
    // Nothing is sent to a set another process holds: not even the closing command.
    if (out.lock = device_->lock(locking.access == SetLock::Access::Write); !out.lock) {
        // With device_ gone, a later close() sends nothing either.
        device_.reset();
        userLock_.reset();
        out.result = Connected::Refused;
        return out;
    }
    // Must precede channel(), which copies the feature length from caps_.
    caps_ = device_->caps();
    FeatureChannel ch = channel();
    probe_ = probeAtConnect(ch);
    out.manufacturing = probe_.manufacturing;
    // Looks at the low two bits: 0x11 gives 1 and stops here, 0x12 gives 2 and goes on. A failed
    // status read leaves 0 and stops here too, so transport tells the cases apart. The device and
    // the user lock stay held, without a reader, until close() or disconnect().
    if (!probe_.hasFactoryCalibration()) {
        out.result = Connected::NoFactoryCalibration;
        out.transport = ch.failure();
        return out;
    }
    advanceStageAtConnect(ch, probe_.manufacturing);
    out.transport = ch.failure();
    {
        // Provisional ranges until readSettings() derives the real ones, set before the reader
        // starts to use them. They span only 129 raw values: 0x4000 lies 65 above the minimum and
        // reads 65 * 65536 / 129 = 33022, about the middle.
        std::lock_guard lock(mutex_);
        axisMin_.fill(0x3FBF);
        axisMax_.fill(0x403F);
    }
    startReader();
    connected_ = true;
    out.result = Connected::Yes;
    return out;
}

// Needs an open device_ and no running reader, since assigning over a joinable std::thread ends
// the program. The stopped event is new each time, so a late reader of an earlier connection
// cannot confirm the stop of this one.
void PedalSession::startReader() {
    auto stop = std::make_shared<Event>();
    readerStopped_ = std::make_shared<Event>();
    InputReader::Setup r;
    r.device = device_;
    r.stream = device_->openInputStream();
    r.reportLength = caps_.InputReportByteLength;
    r.decode = [this](const std::uint8_t* report, std::size_t length) {
        bool changed = false;
        {
            std::lock_guard lock(mutex_);
            const std::array<std::int32_t, 3> positions = live_.axisPositions;
            const std::int32_t brakeForce = live_.brakeForce;
            if (decodeInputReport(report, length,
                                  {live_.report, live_.brakeForce, prevBrakeForce_, live_.axisPositions, axisMin_,
                                   axisMax_, block_.axisFlags()}))
                live_.haveReport = true;
            // Compares with the report before, so it holds for one decoded report only.
            live_.brakeForceChanged = live_.brakeForce != prevBrakeForce_;
            if (live_.haveReport)
                for (std::size_t i = 0; i < live_.axisHighs.size(); ++i)
                    live_.axisHighs[i] = std::max(live_.axisHighs[i], live_.axisPositions[i]);
            // Only positions and brake force count as a change; other differing bytes let the
            // reader lengthen its rests.
            changed = positions != live_.axisPositions || brakeForce != live_.brakeForce;
        }
        return changed;
    };
    r.decoded = s_.onReports;
    r.debug = s_.debug;
    Clock* clock = &s_.clock;
    r.pause = [clock](std::uint32_t ms) { clock->pauseOffClock(ms); };
    r.rests = clock->restsTakeTime();
    r.stop = stop;
    r.stopped = readerStopped_;
    reader_ = std::make_shared<InputReader>(std::move(r));
    // The thread holds its own reference, so a late reader survives the reader_.reset() in
    // disconnect().
    readerThread_ = std::thread([reader = reader_] { reader->run(); });
}

void PedalSession::disconnect() {
    connected_ = false;
    if (reader_ != nullptr) {
        reader_->requestStop();
        const bool confirmed = readerStopped_->wait(1000);
        // The reader owns its stream and a reference to the device, so the device stays open for
        // a late reader; it is joined when the session goes.
        if (confirmed) readerThread_.join();
        else strayReaders_.push_back(std::move(readerThread_));
        // An empty reader_ makes a repeated disconnect() skip the thread, as when the destructor
        // follows close().
        reader_.reset();
        readerStopped_.reset();
        s_.clock.sleepMs(100);
    }
    device_.reset();
    userLock_.reset();
}

// The closing command needs device_, so it goes out before disconnect(), and its result is kept
// first.
HidResult PedalSession::close() {
    HidResult result = HidResult::ok();
    if (found_ && device_ != nullptr) {
        FeatureChannel ch = channel();
        closeSession(ch);
        result = ch.failure();
    }
    disconnect();
    return result;
}

// Facts are taken from every response, block bytes only from one that carries a chunk. take()
// locks mutex_ itself, so callers must not hold it.
void PedalSession::take(const feature::Report& response) {
    const ResponseInfo info = parseFeatureResponse(response);
    facts_.take(info);
    if (info.chunkSize == 0) return;
    std::lock_guard lock(mutex_);
    info.copyChunkInto(block_);
}

// Reads the block in use as two chunks, joins them in block_ and derives the ranges from the
// whole. Positions already in live_ keep the old scale until the next report; liveAsRead()
// rescales the last one at once.
HidResult PedalSession::readSettings() {
    if (!found_) return HidResult::ok();
    FeatureChannel ch = channel();
    const CalibrationRead read = readCalibration(ch);
    settings_.onFactoryCalibration = read.onFactoryCalibration;
    settings_.manufacturing = read.blockStart[feature::kManufacturing];
    take(read.blockStart);
    take(read.blockEnd);
    settings_.derived = deriveSettings(block_, probe_.factoryBrakeScale);
    std::lock_guard lock(mutex_);
    axisMin_ = settings_.derived.axisMin;
    axisMax_ = settings_.derived.axisMax;
    return ch.failure();
}

LiveValues PedalSession::live() const {
    std::lock_guard lock(mutex_);
    return live_;
}

void PedalSession::resetHighs() {
    std::lock_guard lock(mutex_);
    // Below the lowest position, 0, so the next decoded report sets each high to its own value.
    live_.axisHighs.fill(-1);
}

// Looks up to 50 times, 10 ms apart, about half a second in all; the lock is released for each
// sleep so that the reader can deliver.
bool PedalSession::waitForReport() {
    for (int i = 0; i < 50; ++i) {
        {
            std::lock_guard lock(mutex_);
            if (live_.haveReport) return true;
        }
        s_.clock.sleepMs(10);
    }
    return false;
}

// Decodes the stored report again with the current ranges and flags, into a separate LiveValues,
// so live_ and its highs stay untouched.
std::optional<LiveValues> PedalSession::liveAsRead() {
    if (!waitForReport()) return std::nullopt;
    std::lock_guard lock(mutex_);
    LiveValues v;
    std::int32_t previous = 0;
    v.haveReport = decodeInputReport(live_.report.data(), live_.report.size(),
                                     {v.report, v.brakeForce, previous, v.axisPositions, axisMin_, axisMax_, block_.axisFlags()});
    return v;
}

PedalSession::ApplyOutcome PedalSession::apply(const CalibrationBlock& block, const DeadZones& deadZones,
                                               const std::function<void()>& switched) {
    ApplyOutcome out;
    const CalibrationBlock asRead = block_;
    {
        std::lock_guard lock(mutex_);
        block_ = block;
    }
    FeatureChannel ch = channel();
    const WriteOutcome written = writeUserCalibration(ch, block);
    if (written.switchRead) take(written.switchResponse);
    out.transport = ch.failure();
    if (written.result != WriteResult::Switched) {
        // The set is left on the calibration it ran on, and so is the record of it.
        out.result = written.result == WriteResult::NotVerified ? Applied::NotVerified : Applied::NotSwitched;
        std::lock_guard lock(mutex_);
        block_ = asRead;
        return out;
    }
    // Called once the set runs on the new block, without the lock and before the echo, whose tries
    // can take seconds.
    if (switched) switched();

    // The echo; a report's layout needs 31 bytes, so a shorter output report cannot carry it.
    out.result = Applied::Done;
    if (caps_.OutputReportByteLength < echo::kInputCopy) return out;
    std::vector<std::uint8_t> report;
    {
        // The echo carries bytes of the latest input report from byte 31 on, hence the lock. It is
        // built once, and every try sends the same bytes.
        std::lock_guard lock(mutex_);
        report = buildSettingsEcho(caps_.OutputReportByteLength, deadZones, live_.report, vendorOf(s_.identity));
    }
    out.echoSent = true;
    HidResult readFailure = HidResult::ok();
    const EchoOutcome echoed = confirmEcho(
        device_.get(), s_.clock, report,
        [this, &readFailure] {
            const HidResult r = readSettings();
            if (!r && readFailure) readFailure = r;
        },
        [this, &report] {
            std::lock_guard lock(mutex_);
            return echoes(report, live_.report.data(), live_.report.size());
        },
        s_.traffic);
    // The earliest kind of failure wins: calibration write, then echo write, then settings read.
    // If the first echo write fails and the second is echoed, confirmed is true but transport
    // holds the failure, and the result is NoEcho.
    if (out.transport) out.transport = !echoed.failure ? echoed.failure : readFailure;
    // A transfer that failed on the way leaves an echo seen unproven: it may be an older one.
    if (!echoed.confirmed || !out.transport) out.result = Applied::NoEcho;
    return out;
}

PedalSession::FactoryOutcome PedalSession::returnToFactory() {
    FactoryOutcome out;
    FeatureChannel ch = channel();
    // Qualified, because the plain name would find this member function.
    const ResetOutcome reset = zentrove::returnToFactory(ch);
    take(reset.response);
    out.transport = ch.failure();
    // A failed read leaves a zeroed response, whose calibration id reads as the factory one.
    out.switched = reset.switched && out.transport;
    // Runs after switched is decided, so a failure here shows in transport but does not undo it.
    const HidResult read = readSettings();
    if (out.transport) out.transport = read;
    return out;
}

}  // namespace zentrove

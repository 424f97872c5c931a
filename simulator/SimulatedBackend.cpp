/*
 * Keeps a list of simulated controllers and hands out handles that pass their transfers on to the
 * pedal set behind them. Enumerating and opening copy what they need from the list under mutex_,
 * then release it before asking a set anything, since a set has a lock of its own. Handles share
 * ownership of their set and of the live count, so they can outlive the backend. The lock a handle
 * takes belongs to the set, so handles on one set compete for it.
 */
#include "simulator/SimulatedBackend.h"

#include <cerrno>

#include "pedalset/FeatureReport.h"
#include "platform/Messages.h"

namespace zentrove {
namespace {

// Counts itself in the constructor and out in the destructor, so live_ equals the handles in
// existence. Destroying a handle also gives back a lock it still holds.
class SimulatedHandle final : public HidDevice {
public:
    SimulatedHandle(std::shared_ptr<SimulatedPedalSet> set, std::shared_ptr<std::atomic<int>> live)
        : set_(std::move(set)), live_(std::move(live)) {
        ++*live_;
    }
    ~SimulatedHandle() override {
        if (locked_) set_->unlock(exclusive_);
        --*live_;
    }
    HidResult lock(bool exclusive) override {
        // A handle enters the set's lock at most once: the destructor unlocks once, so a second
        // shared entry would leave a reader behind.
        if (locked_) return HidResult::ok();
        // TRANSLATORS: who holds the simulated pedal set, shown as in "The pedal set is in use by
        // another program (another handle of the set)".
        if (!set_->tryLock(exclusive)) return HidResult::failed(EWOULDBLOCK, tr("another handle of the set"));
        locked_ = true;
        exclusive_ = exclusive;
        return HidResult::ok();
    }
    HidCaps caps() const override { return set_->caps(); }
    HidResult setFeature(const std::uint8_t* d, std::size_t n) override { return set_->setFeature(d, n); }
    HidResult getFeature(std::uint8_t* d, std::size_t n) override { return set_->getFeature(d, n); }
    HidResult writeOutput(const std::uint8_t* d, std::size_t n, std::uint32_t) override {
        return set_->writeOutput(d, n);
    }
    std::unique_ptr<InputStream> openInputStream() override { return set_->openInputStream(); }

private:
    std::shared_ptr<SimulatedPedalSet> set_;
    std::shared_ptr<std::atomic<int>> live_;
    bool locked_ = false;
    bool exclusive_ = false;
};

}  // namespace

std::shared_ptr<SimulatedPedalSet> SimulatedBackend::addPedalSet(std::uint32_t identity, std::string path) {
    auto set = std::make_shared<SimulatedPedalSet>();
    std::lock_guard lock(mutex_);
    entries_.push_back({{identity, std::move(path), "", 0}, set, true});
    return set;
}

void SimulatedBackend::addOtherController(std::uint32_t identity, std::string path) {
    std::lock_guard lock(mutex_);
    entries_.push_back({{identity, std::move(path), "", 0}, nullptr, true});
}

void SimulatedBackend::setOpenable(const std::string& path, bool openable) {
    std::lock_guard lock(mutex_);
    for (Entry& e : entries_)
        if (e.info.path == path) e.openable = openable;
}

void SimulatedBackend::setOpenDenied(const std::string& path) {
    std::lock_guard lock(mutex_);
    for (Entry& e : entries_)
        if (e.info.path == path) e.denied = true;
}

bool SimulatedBackend::lastOpenDenied() const {
    std::lock_guard lock(mutex_);
    return lastDenied_;
}

std::vector<HidDeviceInfo> SimulatedBackend::enumerate() {
    std::vector<std::shared_ptr<SimulatedPedalSet>> sets;
    std::vector<HidDeviceInfo> candidates;
    {
        std::lock_guard lock(mutex_);
        ++enumerations_;
        for (const Entry& e : entries_) {
            candidates.push_back(e.info);
            candidates.back().name = e.set ? "Simulated pedal set" : "Simulated game controller";
            // Denied wins over not openable: an entry with both reports EACCES, not EBUSY.
            candidates.back().accessError = e.denied ? EACCES : e.openable ? 0 : EBUSY;
            sets.push_back(e.set);
        }
    }
    std::vector<HidDeviceInfo> out;
    // A controller without a set has no plug state and is listed regardless. An unplugged set is
    // left out, but its entry stays for when it is plugged in again.
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (sets[i] == nullptr || sets[i]->plugged()) {
            out.push_back(candidates[i]);
            // A set declares its settings report, as long as its firmware moves it.
            if (sets[i]) out.back().featureReports = {{feature::kReportId, sets[i]->caps().FeatureReportByteLength}};
        }
    return out;
}

std::shared_ptr<HidDevice> SimulatedBackend::open(const std::string& path) {
    std::shared_ptr<SimulatedPedalSet> set;
    {
        std::lock_guard lock(mutex_);
        ++opens_;
        // Cleared first, so that an unknown path or a later successful open does not report an
        // earlier denial.
        lastDenied_ = false;
        for (const Entry& e : entries_) {
            if (e.info.path != path) continue;
            lastDenied_ = e.denied;
            if (e.openable && !e.denied) set = e.set;
        }
    }
    // Other controllers have no set, so opening one gives null, just like an unknown path, a held
    // device or an unplugged set.
    if (set == nullptr || !set->plugged()) return nullptr;
    return std::make_shared<SimulatedHandle>(set, liveCount_);
}

void SimulatedBackend::settleAll() {
    std::vector<std::shared_ptr<SimulatedPedalSet>> sets;
    {
        std::lock_guard lock(mutex_);
        for (const Entry& e : entries_)
            if (e.set) sets.push_back(e.set);
    }
    // Outside mutex_, because a settle can wait for seconds and a reader's thread may need the
    // backend meanwhile.
    for (auto& s : sets) s->settle();
}

int SimulatedBackend::enumerations() const {
    std::lock_guard lock(mutex_);
    return enumerations_;
}
int SimulatedBackend::opens() const {
    std::lock_guard lock(mutex_);
    return opens_;
}
int SimulatedBackend::liveHandles() const { return liveCount_->load(); }

}  // namespace zentrove

#pragma once
// A HidBackend whose attached game controllers are simulated: pedal sets (of the supported
// identity or another) and controllers of other makes.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/HidDevice.h"
#include "simulator/SimulatedPedalSet.h"

namespace zentrove {

class SimulatedBackend final : public HidBackend {
public:
    // Adds a pedal set, attached and plugged; returns it for control.
    std::shared_ptr<SimulatedPedalSet> addPedalSet(std::uint32_t identity, std::string path);
    // A game controller of another make: enumerated, never opened by the program.
    void addOtherController(std::uint32_t identity, std::string path);
    // Whether the device at `path` can be opened (e.g. held exclusively elsewhere).
    void setOpenable(const std::string& path, bool openable);
    // The device at `path` refuses to open for lack of permission.
    void setOpenDenied(const std::string& path);
    bool lastOpenDenied() const override;

    std::vector<HidDeviceInfo> enumerate() override;
    std::shared_ptr<HidDevice> open(const std::string& path) override;

    // Lets every set's readers catch up with the time (see SimulatedPedalSet::settle).
    void settleAll();
    int enumerations() const;
    int opens() const;
    // Handles opened and not yet destroyed.
    int liveHandles() const;

private:
    struct Entry {
        HidDeviceInfo info;
        std::shared_ptr<SimulatedPedalSet> set;  // null for another make's controller
        bool openable = true;
        bool denied = false;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    int enumerations_ = 0;
    int opens_ = 0;
    bool lastDenied_ = false;
    std::shared_ptr<std::atomic<int>> liveCount_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace zentrove

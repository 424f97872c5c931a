#pragma once
// The exchanges with the pedal set, as functions over a feature channel (a device and a clock)
// that return what the set answered. They show nothing and lock nothing; PedalSession strings
// them together for the window and the commands.
//
//   probeAtConnect      select 0x0C (250 ms) and 0x08: factory brake scale, manufacturing byte
//   advanceStageAtConnect  manufacturing stage 0 -> 1
//   writeUserCalibration  write the user block, read it back, switch to it, stage -> 2
//   confirmEcho         the settings echo, written until the set echoes it (six attempts)
//   returnToFactory     switch to the factory calibration, mark the return
//   closeSession        0x03/0x00 when the program closes
// The settings read (0x03/0x01, the block in use in two chunks) is readCalibration, in
// pedalset/SettingsRead.h beside the derivation of what it reads.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "pedalset/CalibrationBlock.h"
#include "pedalset/FeatureChannel.h"
#include "pedalset/FeatureReport.h"
#include "platform/Clock.h"
#include "platform/HidDevice.h"

namespace zentrove {

struct ConnectProbe {
    float factoryBrakeScale = 0.0f;   // the factory block's brake scale (response bytes 33..36)
    std::uint8_t manufacturing = 0;   // the manufacturing byte of the status read
    // The factory block's first chunk as read: each set's own factory calibration, which tells
    // apart sets that have no serial number.
    std::array<std::uint8_t, feature::kDataSize> factoryStart{};
    bool hasFactoryCalibration() const { return (manufacturing & feature::kMfgCalibrationMask) >= 2; }
};
ConnectProbe probeAtConnect(FeatureChannel& channel);
// Sent only for a set whose factory calibration is written; changes nothing at stage 1 or more.
void advanceStageAtConnect(FeatureChannel& channel, std::uint8_t manufacturing);

enum class WriteResult {
    Switched,     // written, verified, and the set runs on it
    NotVerified,  // the block read back differs: no switch was sent
    NotSwitched,  // verified, but the set did not take the switch to the user setting
};
struct WriteOutcome {
    WriteResult result = WriteResult::NotVerified;
    // The response read after the switch (address 0x0C), when one was read.
    bool switchRead = false;
    feature::Report switchResponse{};
};
WriteOutcome writeUserCalibration(FeatureChannel& channel, const CalibrationBlock& block);

// The settings echo's course: each try writes the output report (waiting at most
// kEchoWriteTimeoutMs), lets the set take it (kEchoSettleMs), reads the settings, and gives the
// set kEchoShowMs to show the echo in its input reports before the check; after the last try,
// kEchoEndMs before anything else is sent.
constexpr int kEchoTries = 6;
constexpr std::uint32_t kEchoWriteTimeoutMs = 5000;
constexpr std::uint32_t kEchoSettleMs = 10;
constexpr std::uint32_t kEchoShowMs = 250;
constexpr std::uint32_t kEchoEndMs = 25;

// Writes `report` as an output report until `echoed` says the set echoes it, at most kEchoTries
// times; `readSettings` runs between each write and its check. A failed write does not end the
// tries: the echo is what counts. Each write goes to the traffic log, when given.
struct EchoOutcome {
    bool confirmed = false;
    HidResult failure = HidResult::ok();  // the first output write that failed
};
EchoOutcome confirmEcho(HidDevice* device, Clock& clock, const std::vector<std::uint8_t>& report,
                        const std::function<void()>& readSettings, const std::function<bool()>& echoed,
                        DebugSink* traffic = nullptr);
// Whether an input report echoes a settings echo report (its bytes 4..30 in input bytes 15..41).
bool echoes(const std::vector<std::uint8_t>& report, const std::uint8_t* inputReport, std::size_t inputLength);

struct ResetOutcome {
    bool switched = false;
    feature::Report response{};  // read after the switch (address 0x0C)
};
ResetOutcome returnToFactory(FeatureChannel& channel);

void closeSession(FeatureChannel& channel);

}  // namespace zentrove

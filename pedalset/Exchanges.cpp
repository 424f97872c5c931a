/*
 * Runs the command sequences with the pedal set: the probe at connect, the calibration write, the
 * settings echo, the factory reset and the session's close. Most go through a FeatureChannel as a
 * select command followed by a response read, so the address selected last decides what the next
 * read returns. Outcomes go back in structs that the caller interprets, and no state is kept here
 * between calls. The echo instead uses output reports, and takes its proof of arrival from the
 * caller's callbacks.
 */
#include "pedalset/Exchanges.h"

#include <algorithm>
#include <cstring>

#include "pedalset/Bytes.h"

namespace zentrove {

ConnectProbe probeAtConnect(FeatureChannel& channel) {
    ConnectProbe p;
    channel.sendFeatureCommand(feature::kCmdSelect, {feature::kAddrFactoryBlock}, feature::kFirstSelectPauseMs);
    feature::Report r = channel.readFeatureResponse();
    p.factoryBrakeScale = bytes::leFloat(&r[feature::kFactoryBrakeScale]);
    // Both factory values must be taken out before the second read, which overwrites r.
    std::copy_n(&r[feature::kData], feature::kDataSize, p.factoryStart.begin());
    channel.sendFeatureCommand(feature::kCmdSelect, {feature::kAddrStatus});
    r = channel.readFeatureResponse();
    p.manufacturing = r[feature::kManufacturing];
    return p;
}

// Only a set with both stage bits clear gets the command; the OR keeps the other bits of m.
void advanceStageAtConnect(FeatureChannel& channel, std::uint8_t m) {
    if ((m & feature::kMfgStageMask) == 0)
        channel.sendFeatureCommand(feature::kCmdSetManufacturing, {0x00, static_cast<std::uint8_t>(m | feature::kMfgStage1)});
}

WriteOutcome writeUserCalibration(FeatureChannel& channel, const CalibrationBlock& block) {
    WriteOutcome out;
    // Write, then read both chunks back and compare byte for byte; a difference in the first
    // chunk skips the read of the second.
    std::uint8_t write[2 + CalibrationBlock::kSize] = {feature::kAddrUserBlock, CalibrationBlock::kSize};
    std::memcpy(write + 2, block.bytes.data(), CalibrationBlock::kSize);
    channel.sendFeatureCommand(feature::kCmdWriteBlock, write);
    channel.sendFeatureCommand(feature::kCmdSelect, {feature::kAddrUserBlock});
    feature::Report r = channel.readFeatureResponse();
    // A mismatch returns before the switch command, so the set is not told to run on a block that
    // did not read back intact; switchRead is not set on this path.
    if (!std::equal(block.bytes.begin(), block.bytes.begin() + CalibrationBlock::kFirstChunk, &r[feature::kData]))
        return out;
    channel.sendFeatureCommand(feature::kCmdSelect, {feature::kAddrUserBlockTail});
    r = channel.readFeatureResponse();
    if (!std::equal(block.bytes.begin() + CalibrationBlock::kFirstChunk, block.bytes.end(), &r[feature::kData]))
        return out;

    // Run on the user setting, and move the manufacturing stage on to 2.
    channel.sendFeatureCommand(feature::kCmdSetCalibration, {feature::kUserCalibration});
    // This read is for the calibration id and manufacturing byte in the response, not for the
    // factory data.
    channel.sendFeatureCommand(feature::kCmdSelect, {feature::kAddrFactoryBlock});
    out.switchResponse = channel.readFeatureResponse();
    out.switchRead = true;
    if (out.switchResponse[feature::kCalibrationId] != feature::kUserCalibration) {
        out.result = WriteResult::NotSwitched;
        return out;
    }
    const std::uint8_t m = out.switchResponse[feature::kManufacturing];
    // Stage 2 in the stage's two bits: stage 1's bit cleared, stage 2's set; the other bits as
    // they were (0xEF is everything but stage 1's bit).
    if ((m & feature::kMfgStageMask) < feature::kMfgStage2)
        channel.sendFeatureCommand(feature::kCmdSetManufacturing,
                                   {0x00, static_cast<std::uint8_t>((m & 0xEF) | feature::kMfgStage2)});
    out.result = WriteResult::Switched;
    return out;
}

// With a null device nothing is written, yet the waits, reads and echo checks still run.
EchoOutcome confirmEcho(HidDevice* device, Clock& clock, const std::vector<std::uint8_t>& report,
                        const std::function<void()>& readSettings, const std::function<bool()>& echoed,
                        DebugSink* traffic) {
    EchoOutcome out;
    for (int attempt = 0; attempt < kEchoTries && !out.confirmed; ++attempt) {
        if (device != nullptr) {
            const HidResult written = device->writeOutput(report.data(), report.size(), kEchoWriteTimeoutMs);
            logTransfer(traffic, "output write", report.data(), report.size(), written);
            // Keeps the first failed write: once failure holds one, its own test is false. The
            // attempt still goes on to read and compare.
            if (!written && out.failure) out.failure = written;
        }
        clock.sleepMs(kEchoSettleMs);
        readSettings();
        clock.sleepMs(kEchoShowMs);
        out.confirmed = echoed();
    }
    clock.sleepMs(kEchoEndMs);
    return out;
}

// Report bytes 4..30 are compared with input bytes 15..41, so a report under 31 bytes or an input
// under 42 counts as no echo instead of being read past its end. The vendor id bytes before them
// are not compared.
bool echoes(const std::vector<std::uint8_t>& report, const std::uint8_t* input, std::size_t inputLength) {
    if (report.size() < echo::kInputCopy || inputLength < echo::kEchoInInput + echo::kEchoedCount) return false;
    return std::equal(report.begin() + echo::kEchoedFirst, report.begin() + echo::kInputCopy, input + echo::kEchoInInput);
}

ResetOutcome returnToFactory(FeatureChannel& channel) {
    ResetOutcome out;
    channel.sendFeatureCommand(feature::kCmdSetCalibration, {feature::kFactoryCalibration});
    channel.sendFeatureCommand(feature::kCmdSelect, {feature::kAddrFactoryBlock});
    out.response = channel.readFeatureResponse();
    out.switched = out.response[feature::kCalibrationId] == feature::kFactoryCalibration;
    const std::uint8_t m = out.response[feature::kManufacturing];
    // The reset mark is set only after the response confirms the switch, and not sent again when
    // already there.
    if (out.switched && (m & feature::kMfgFactoryReset) == 0)
        channel.sendFeatureCommand(feature::kCmdSetManufacturing,
                                   {0x00, static_cast<std::uint8_t>(m | feature::kMfgFactoryReset)});
    return out;
}

void closeSession(FeatureChannel& channel) {
    channel.sendFeatureCommand(feature::kCmdSession, {feature::kSessionClose});
}

}  // namespace zentrove

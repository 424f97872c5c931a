#pragma once
// The configuration exchange with the pedal set: HID feature report 0xF2, 64 bytes, in a
// request form (id, vendor id, command, payload) and a response form (status header, address
// echo, 39 bytes of device memory). Also the settings echo output report. Every byte position
// of these reports is named here and nowhere else.
#include <array>
#include <cstddef>
#include <cstdint>

#include "pedalset/CalibrationBlock.h"

namespace zentrove {

// The built-in identity of the supported set; the user may choose another at run time (--device,
// the config file), which then takes its place everywhere, the vendor id in the reports too.
constexpr std::uint16_t VENDOR_ID = ZENTROVE_VENDOR_ID;
// DIPROP_VIDPID form: vendor id in the low 16 bits, product id in the high 16 bits.
constexpr std::uint32_t SUPPORTED_VIDPID =
    static_cast<std::uint32_t>(ZENTROVE_VENDOR_ID) | (static_cast<std::uint32_t>(ZENTROVE_PRODUCT_ID) << 16);
constexpr std::uint16_t vendorOf(std::uint32_t identity) { return static_cast<std::uint16_t>(identity & 0xFFFF); }

namespace feature {

constexpr std::size_t kReportSize = 64;
constexpr std::uint8_t kReportId = 0xF2;

// Request form.
constexpr std::size_t kId = 0;
constexpr std::size_t kVendorLow = 1;
constexpr std::size_t kVendorHigh = 2;
constexpr std::size_t kCommand = 3;
constexpr std::size_t kPayload = 4;

// Commands.
constexpr std::uint8_t kCmdSession = 0x03;      // payload 0x01 before a settings read, 0x00 at close
constexpr std::uint8_t kCmdSelect = 0x04;       // payload: address the next response carries
constexpr std::uint8_t kCmdWriteBlock = 0x05;   // address 0x40, count 49, the block
constexpr std::uint8_t kCmdSetCalibration = 0x0A;  // payload: calibration ID
constexpr std::uint8_t kCmdSetManufacturing = 0xFE;  // payload 0x00, new manufacturing byte

constexpr std::uint8_t kSessionOpen = 0x01;
constexpr std::uint8_t kSessionClose = 0x00;

// Write command layout: bytes 4 and 5, then the block in bytes 6..54.
constexpr std::size_t kWriteAddress = 4;
constexpr std::size_t kWriteCount = 5;
constexpr std::size_t kWriteData = 6;
static_assert(kWriteData + CalibrationBlock::kSize <= kReportSize);

// Response form.
constexpr std::size_t kFirmwareMinor = 6;
constexpr std::size_t kFirmwareMajor = 7;
constexpr std::size_t kSerialField = 8;  // 9 bytes: format, two uint32
constexpr std::size_t kSerialFieldSize = 9;
constexpr std::size_t kManufacturing = 17;
constexpr std::size_t kCalibrationId = 23;
constexpr std::size_t kAddressEcho = 24;
constexpr std::size_t kData = 25;
constexpr std::size_t kDataSize = 39;
static_assert(kData + kDataSize == kReportSize);
static_assert(kSerialField + kSerialFieldSize == kManufacturing);

// Response bytes 33..36 after selecting 0x0C: the factory block's brake scale.
constexpr std::size_t kFactoryBrakeScale = kData + CalibrationBlock::kBrakeScale;

// Device memory addresses.
constexpr std::uint8_t kAddrStatus = 0x08;
constexpr std::uint8_t kAddrFactoryBlock = 0x0C;
constexpr std::uint8_t kAddrFactoryBlockTail = kAddrFactoryBlock + CalibrationBlock::kFirstChunk;  // 0x33
constexpr std::uint8_t kAddrUserBlock = 0x40;
constexpr std::uint8_t kAddrUserBlockTail = kAddrUserBlock + CalibrationBlock::kFirstChunk;  // 0x67
static_assert(kAddrFactoryBlockTail == 0x33 && kAddrUserBlockTail == 0x67);

// Calibration IDs (response byte 23, command 0x0A).
constexpr std::uint8_t kFactoryCalibration = 0x00;
constexpr std::uint8_t kUserCalibration = 0x01;

// Manufacturing byte bits.
constexpr std::uint8_t kMfgCalibrationMask = 0x03;  // below 2: no factory calibration written
constexpr std::uint8_t kMfgStageMask = 0x30;        // two-bit stage in bits 4-5
constexpr std::uint8_t kMfgStage1 = 0x10;
constexpr std::uint8_t kMfgStage2 = 0x20;
constexpr std::uint8_t kMfgFactoryReset = 0x40;     // set after a return to factory settings

// Pauses after an exchange, in milliseconds.
constexpr std::uint32_t kPauseMs = 50;
constexpr std::uint32_t kWritePauseMs = 400;
constexpr std::uint32_t kFirstSelectPauseMs = 250;

using Report = std::array<std::uint8_t, kReportSize>;

}  // namespace feature

// The settings echo: an output report of OutputReportByteLength bytes sent at the end of an
// apply; the device echoes its bytes 4..30 in bytes 15..41 of its input reports.
namespace echo {

constexpr std::size_t kByte0 = 0;
constexpr std::size_t kByte1 = 1;          // 0x01
constexpr std::size_t kVendorHigh = 2;     // vendor id high byte first, unlike the feature report
constexpr std::size_t kVendorLow = 3;
constexpr std::size_t kFlag = 4;
constexpr std::size_t kWords = 5;          // thirteen 16-bit words, high byte first
constexpr std::size_t kWordCount = 13;
constexpr std::size_t kInputCopy = 31;     // byte j takes input report byte j + 11
constexpr std::size_t kInputCopyShift = 11;
constexpr std::size_t kEchoedFirst = 4;    // bytes 4..30 come back ...
constexpr std::size_t kEchoedCount = 27;
constexpr std::size_t kEchoInInput = 15;   // ... in input report bytes 15..41
static_assert(kWords + 2 * kWordCount == kInputCopy);
static_assert(kEchoedFirst + kEchoedCount == kInputCopy);

// Words carrying dead zones: beginning of clutch, brake, gas; end of clutch, brake, gas.
constexpr std::size_t kBeginningWord[3] = {3, 4, 5};
constexpr std::size_t kEndWord[3] = {8, 9, 10};

}  // namespace echo

// The input report as far as the program reads it.
namespace input {

constexpr std::size_t kBrakeForce = 7;
constexpr std::size_t kGasRaw = 8;
constexpr std::size_t kClutchRaw = 10;
constexpr std::size_t kBrakeRaw = 12;
constexpr std::size_t kMinDecodable = 14;  // bytes 7..13 are read
constexpr std::size_t kLastReportCopy = 256;

}  // namespace input

}  // namespace zentrove

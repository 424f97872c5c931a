#pragma once
// Report descriptors for the tests: the emulated pedal set's, a vendor interface's, and the
// recorded ones of tests/data/hid-descriptors.
#include <cstdint>
#include <string>
#include <vector>

namespace zentrove::test {

// The report descriptor of the emulated pedal set: a joystick with input report 1 (its pedals
// as X, Y and Z), output report 1 (64 bytes with the id; the settings echo's byte behind its 0
// names it) and feature report 0xF2 of `featureLength`. Unnumbered: the same without report ids.
std::vector<std::uint8_t> pedalSetDescriptor(bool numbered, std::uint8_t featureLength = 64);
// A vendor-defined interface (not a game controller), 64-byte feature report.
std::vector<std::uint8_t> vendorInterfaceDescriptor();
// The bytes of a recorded descriptor in tests/data/hid-descriptors.
std::vector<std::uint8_t> recordedDescriptor(const std::string& name);

}  // namespace zentrove::test

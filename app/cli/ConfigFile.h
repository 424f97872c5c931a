#pragma once
// Writing the set's USB ids into the config file that configuredDevice (CommandLine.h) reads,
// for the window's choice of a set with other ids.
#include <cstdint>
#include <string>

namespace zentrove {

// <configHome>/zentrove/config.
std::string configFilePath(const std::string& configHome);

// Makes `identity` the config file's device: its "device = VID:PID" line replaced (the first,
// the others dropped) or added at its end, every other line kept as it is. Written whole or not
// at all, private to the user as the other files we keep. False with a one-line reason when
// the file cannot be read (other than missing) or written; it is then as it was.
bool saveConfiguredDevice(const std::string& configHome, std::uint32_t identity, std::string& error);

}  // namespace zentrove

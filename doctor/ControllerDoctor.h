#pragma once
// "Will my games see the pedals?" where games find controllers through the system's
// game-controller API (DirectInput): whether the HID stack has the set and lets others open it,
// whether the API lists it, its axes, and the dead zone and saturation games get by default.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "doctor/Doctor.h"
#include "doctor/GamesRead.h"
#include "platform/GameControllers.h"
#include "platform/HidDevice.h"

namespace zentrove {

// `attached`: the HID stack's game controllers (HidBackend::enumerate).
DoctorReport examineGameControllers(const std::vector<HidDeviceInfo>& attached, GameControllerApi& api, std::uint32_t identity);

// The set's axes as games read them through the API now, each as a share of its range in
// percent, with where the report carries it; none and why in `problem` when they cannot be read.
struct AxisAsGamesRead {
    std::string name;
    double percent = 0;
    std::uint32_t bit = 0, bits = 0;  // 0 bits: not known
};
std::vector<AxisAsGamesRead> axesAsGamesRead(GameControllerApi& api, std::uint32_t identity, std::string& problem);
// Each pedal's share from the axis the report carries at its place; -1 where none is.
std::vector<double> pedalsFromAxes(const std::vector<AxisAsGamesRead>& axes, std::span<const PedalField> pedals);

}  // namespace zentrove

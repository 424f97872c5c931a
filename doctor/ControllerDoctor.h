#pragma once
// "Will my games see the pedals?" where games find controllers through the system's
// game-controller API (DirectInput): whether the HID stack has the set and lets others open it,
// whether the API lists it, its axes, and the dead zone and saturation games get by default.
#include <cstdint>
#include <vector>

#include "doctor/Doctor.h"
#include "platform/GameControllers.h"
#include "platform/HidDevice.h"

namespace zentrove {

// `attached`: the HID stack's game controllers (HidBackend::enumerate).
DoctorReport examineGameControllers(const std::vector<HidDeviceInfo>& attached, GameControllerApi& api, std::uint32_t identity);

}  // namespace zentrove

#pragma once
// Game controllers through Linux hidraw: enumeration with libudev and sysfs, report lengths from
// the report descriptor, feature reports through ioctls, input reads with poll().
#include <memory>

#include "platform/HidDevice.h"

namespace zentrove {

class HidrawBackend : public HidBackend {};

std::unique_ptr<HidrawBackend> makeHidrawBackend();

}  // namespace zentrove

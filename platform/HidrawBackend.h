#pragma once
// Game controllers through Linux hidraw: enumeration with libudev and sysfs, report lengths from
// the report descriptor, feature reports through ioctls, input reads with poll().
#include <memory>

#include "platform/HidDevice.h"

namespace zentrove {

class HidrawBackend : public HidBackend {
public:
    // True when the last open() failed for lack of permission.
    virtual bool lastOpenDenied() const = 0;
};

std::unique_ptr<HidrawBackend> makeHidrawBackend();

}  // namespace zentrove

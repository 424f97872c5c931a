#pragma once
// What games see of the attached game controllers through the system's game-controller API
// (DirectInput on Windows): each controller with its axes, their ranges and what the API applies
// to them unless a game sets its own. Linux games read the kernel's input devices instead
// (platform/InputStack.h).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zentrove {

struct ControllerAxis {
    std::string name;  // as the API names it: "X Axis", "Slider"
    std::uint16_t usagePage = 0, usage = 0;
    // What the controller reports, and what games read of it unless they set a range of their own.
    std::int32_t logicalMinimum = 0, logicalMaximum = 0;
    std::int32_t minimum = 0, maximum = 0;
    // In hundredths of a percent of the travel, as the API gives them: the dead zone around the
    // middle, and the saturation beyond which an axis reads as its end.
    std::uint32_t deadZone = 0, saturation = 10000;
    // Whether the API answered for the ranges; a dead zone or saturation it does not answer
    // stays as above.
    bool logicalRangeRead = false, rangeRead = false;
};

struct GameControllerFacts {
    std::uint32_t productIdentity = 0;  // USB vendor id low, product id high; 0 when unknown
    std::string name;                   // the name games show
    std::string kind;                   // "joystick", "driving controller", ...
    std::vector<ControllerAxis> axes;
    std::string openError;              // why the API could not open it; empty when it could
};

// An axis as games read it now: its value in its range, the API's dead zone and saturation
// applied; and where the controller's input report carries it: the first bit and the bits in the
// report's data (after the id byte), 0 bits where that is not known.
struct ControllerValue {
    std::string name;
    std::int32_t value = 0, minimum = 0, maximum = 0;
    std::uint32_t bit = 0, bits = 0;
};

class GameControllerApi {
public:
    virtual ~GameControllerApi() = default;
    // The attached game controllers as games find them. False with the reason in `error` when
    // the API itself cannot be used.
    virtual bool list(std::vector<GameControllerFacts>& controllers, std::string& error) = 0;
    // The axes of the first attached controller with these ids, now; false and why when it
    // cannot be read. The controller may stay open between calls.
    virtual bool read(std::uint32_t productIdentity, std::vector<ControllerValue>& axes, std::string& error) = 0;
};

// The system's; null where games do not go through such an API.
std::unique_ptr<GameControllerApi> makeSystemGameControllerApi();

}  // namespace zentrove

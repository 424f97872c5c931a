#pragma once
// What an input device can report, as the kernel lists it under
// /sys/class/input/inputN/capabilities/ and properties, and how udev's input_id builtin and the
// joydev driver judge a device from it.
#include <bitset>
#include <cstddef>
#include <string>
#include <string_view>

namespace zentrove {

namespace input {
// The codes of linux/input-event-codes.h this module needs.
constexpr int EV_KEY = 0x01, EV_REL = 0x02, EV_ABS = 0x03, EV_MSC = 0x04;
constexpr int ABS_X = 0x00, ABS_Y = 0x01, ABS_Z = 0x02, ABS_RX = 0x03, ABS_RY = 0x04, ABS_RZ = 0x05,
              ABS_THROTTLE = 0x06, ABS_RUDDER = 0x07, ABS_WHEEL = 0x08, ABS_GAS = 0x09, ABS_BRAKE = 0x0a,
              ABS_HAT0X = 0x10, ABS_HAT0Y = 0x11, ABS_PRESSURE = 0x18, ABS_MISC = 0x28, ABS_MT_SLOT = 0x2f,
              ABS_MT_POSITION_X = 0x35, ABS_MT_POSITION_Y = 0x36;
constexpr int REL_X = 0x00, REL_Y = 0x01, REL_HWHEEL = 0x06, REL_WHEEL = 0x08, REL_MISC = 0x09,
              REL_WHEEL_HI_RES = 0x0b;
constexpr int BTN_MISC = 0x100, BTN_0 = 0x100, BTN_1 = 0x101, BTN_MOUSE = 0x110, BTN_JOYSTICK = 0x120,
              BTN_GAMEPAD = 0x130, BTN_SELECT = 0x13a, BTN_START = 0x13b, BTN_DIGI = 0x140, BTN_TOOL_PEN = 0x140,
              BTN_TOOL_FINGER = 0x145, BTN_TOUCH = 0x14a, BTN_STYLUS = 0x14b, BTN_DPAD_UP = 0x220,
              BTN_DPAD_RIGHT = 0x223, BTN_TRIGGER_HAPPY1 = 0x2c0, BTN_TRIGGER_HAPPY40 = 0x2e7;
constexpr int KEY_UNKNOWN = 240, KEY_POWER = 116;
constexpr int MSC_SCAN = 0x04;
constexpr int INPUT_PROP_DIRECT = 0x01, INPUT_PROP_POINTING_STICK = 0x05, INPUT_PROP_ACCELEROMETER = 0x06;
}  // namespace input

struct InputCaps {
    std::bitset<0x20> ev;
    std::bitset<0x40> abs;
    std::bitset<0x300> key;
    std::bitset<0x10> rel;
    std::bitset<0x20> props;
};

// The sysfs text of a bitmap ("30000 0 0" - words of the platform's unsigned long, most
// significant first, leading zero words left out) into `bits`; false for text that is none.
// Bits beyond the set's size are dropped.
template <std::size_t N>
bool parseCapabilityBits(std::string_view text, std::bitset<N>& bits);
// The other way round, as the kernel writes it.
template <std::size_t N>
std::string formatCapabilityBits(const std::bitset<N>& bits);

// udev's input_id builtin on these capabilities: the joystick and accelerometer verdicts it
// gives (ID_INPUT_JOYSTICK, ID_INPUT_ACCELEROMETER), the other pointer kinds it may give
// instead, and why, in a sentence.
struct UdevVerdict {
    bool joystick = false;
    bool accelerometer = false;
    std::string otherKind;  // "mouse", "touchpad", "tablet", "touchscreen", or empty
    std::string why;
};
UdevVerdict classifyLikeUdev(const InputCaps& caps);

// Whether joydev makes a /dev/input/js node for the device.
bool joydevBinds(const InputCaps& caps);

// "ABS_GAS", "ABS_0x2a" for a code without a name here.
std::string absName(int code);

}  // namespace zentrove

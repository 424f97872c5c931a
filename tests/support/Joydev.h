#pragma once
// joydev's arithmetic, as the kernel's drivers/input/joydev.c does it, for the tests.
#include <algorithm>

#include "platform/InputStack.h"

namespace zentrove::test {

// The correction joydev gives an axis when the device is plugged in (joydev_connect).
inline JsCorrection joydevConnectCorrection(int minimum, int maximum, int fuzz, int flat) {
    JsCorrection c;
    c.type = 1;
    c.precision = static_cast<std::int16_t>(fuzz);
    int t = (maximum + minimum) / 2;
    c.coef[0] = t - flat;
    c.coef[1] = t + flat;
    t = (maximum - minimum) / 2 - 2 * flat;
    if (t != 0) c.coef[2] = c.coef[3] = (1 << 29) / t;
    return c;
}

// What a read of the js node gives for a raw value (joydev_correct, broken-line correction).
inline int joydevCorrect(int value, const JsCorrection& c) {
    value = value > c.coef[0] ? (value < c.coef[1] ? 0 : ((c.coef[3] * (value - c.coef[1])) >> 14))
                              : ((c.coef[2] * (value - c.coef[0])) >> 14);
    return std::clamp(value, -32767, 32767);
}

}  // namespace zentrove::test

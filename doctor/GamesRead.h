#pragma once
// What games read of each pedal now, through the kernel's input devices (Linux): the event
// node's value as SDL, Wine, Proton and Steam read it, the same for games that honour the
// kernel's flat, and the js node's value through joydev's correction.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/InputStack.h"

namespace zentrove {

// Where a pedal's value lies in the set's input report: its first bit and its bits in the
// report's data (after the id byte), and its name for what is said of it.
struct PedalField {
    std::uint32_t bit = 0, bits = 0;
    std::string name;
};

struct PedalAsGamesRead {
    std::string axis;  // "/dev/input/event7 ABS_X"; empty when no axis carries the pedal
    // Percent of the travel; negative where it is not known.
    double event = -1, flat = -1, js = -1;
};

struct GamesRead {
    std::vector<PedalAsGamesRead> pedals;  // one per pedal asked
    std::vector<std::string> problems;     // what could not be read, and why
};

// `hids`: the set's, as stack.find(identity) listed them (found once, read often).
GamesRead readPedalsAsGames(InputStack& stack, const std::vector<HidFacts>& hids, std::uint32_t identity,
                            std::span<const PedalField> pedals);

// joydev's value (-32767..32767) of `value` through `correction`.
std::int32_t joydevValue(std::int32_t value, const JsCorrection& correction);
// The correction joydev gives an axis at the plug, from its range and flat; SDL builds the same
// from the flat where it honours it.
JsCorrection flatCorrection(std::int32_t minimum, std::int32_t maximum, std::int32_t flat);

}  // namespace zentrove

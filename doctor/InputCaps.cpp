/*
 * Turns the kernel's capability bitmaps into bit sets and back, and predicts from such sets how
 * udev classifies a device and whether joydev gives it a js node. The two verdicts are independent
 * and can disagree, because they test different axes and buttons. The functions keep no state
 * between calls; the parser fills the sets that the judging functions take, and the explanations
 * come back as translated sentences.
 */
#include "doctor/InputCaps.h"

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <vector>

#include "platform/Messages.h"

namespace zentrove {

using namespace input;

namespace {
// The text does not say how wide its words are, yet bit positions depend on it: "30000 0 0" means
// bits 144 and 145 with 64-bit words, but 80 and 81 with 32-bit ones.
constexpr std::size_t kWordBits = sizeof(unsigned long) * 8;
}

template <std::size_t N>
bool parseCapabilityBits(std::string_view text, std::bitset<N>& bits) {
    // Cleared first and filled only after the whole text has parsed, so a false return leaves the
    // set empty, never half filled.
    bits.reset();
    std::vector<std::uint64_t> words;  // most significant first
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\n')) ++i;
        if (i == text.size()) break;
        std::uint64_t word = 0;
        std::size_t digits = 0;
        for (; i < text.size() && text[i] != ' ' && text[i] != '\n'; ++i, ++digits) {
            const char c = text[i];
            int v = -1;
            if (c >= '0' && c <= '9') v = c - '0';
            else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
            // Refuses a character that is no hex digit, and a word with more digits than fit: the
            // 17th digit of a 64-bit word would push the first one out of the shift.
            if (v < 0 || digits * 4 >= kWordBits) return false;
            word = (word << 4) | static_cast<std::uint64_t>(v);
        }
        words.push_back(word);
        if (words.size() > 64) return false;  // no bitmap of the input core is that long
    }
    // Blank text is an error, while "0" is a valid bitmap with no bit set.
    if (words.empty()) return false;
    for (std::size_t w = 0; w < words.size(); ++w) {
        // The last word of the text holds the lowest bits, so the words are taken from the end.
        const std::uint64_t word = words[words.size() - 1 - w];
        for (std::size_t b = 0; b < kWordBits; ++b)
            if ((word >> b) & 1u) {
                const std::size_t bit = w * kWordBits + b;
                if (bit < N) bits.set(bit);
            }
    }
    return true;
}

template <std::size_t N>
std::string formatCapabilityBits(const std::bitset<N>& bits) {
    // Rounded up, so a set smaller than a word still gets one: 0x20 bits need one 64-bit word,
    // 0x300 need twelve.
    const std::size_t words = (N + kWordBits - 1) / kWordBits;
    std::string out;
    bool started = false;
    for (std::size_t w = words; w-- > 0;) {
        std::uint64_t word = 0;
        for (std::size_t b = 0; b < kWordBits && w * kWordBits + b < N; ++b)
            if (bits.test(w * kWordBits + b)) word |= std::uint64_t{1} << b;
        // Skips zero words only until the first one is written; later zeros hold their place. Word
        // 0 is exempt, so an empty set gives "0" and not an empty text.
        if (!started && word == 0 && w > 0) continue;
        char buf[24];
        std::snprintf(buf, sizeof buf, started ? " %llx" : "%llx", static_cast<unsigned long long>(word));
        out += buf;
        started = true;
    }
    return out;
}

// The template bodies live in this source file, so other files can link only to the sizes
// instantiated here. A bitmap of a new size needs a line for the parser and one for the formatter.
template bool parseCapabilityBits(std::string_view, std::bitset<0x20>&);
template bool parseCapabilityBits(std::string_view, std::bitset<0x40>&);
template bool parseCapabilityBits(std::string_view, std::bitset<0x300>&);
template bool parseCapabilityBits(std::string_view, std::bitset<0x10>&);
template std::string formatCapabilityBits(const std::bitset<0x20>&);
template std::string formatCapabilityBits(const std::bitset<0x40>&);
template std::string formatCapabilityBits(const std::bitset<0x300>&);
template std::string formatCapabilityBits(const std::bitset<0x10>&);

// The order of the tests is udev's (test_pointers in udev-builtin-input_id.c): an accelerometer
// is decided before anything else, and a joystick needs two joystick axes or buttons in all.
UdevVerdict classifyLikeUdev(const InputCaps& c) {
    UdevVerdict v;
    const bool hasKeys = c.ev.test(EV_KEY);
    const bool hasAbsCoordinates = c.abs.test(ABS_X) && c.abs.test(ABS_Y);
    const bool has3d = hasAbsCoordinates && c.abs.test(ABS_Z);
    // Three pedals on X, Y and Z without the key event type end here, however many other axes the
    // device has. With that type set, the axes alone no longer decide it.
    if (c.props.test(INPUT_PROP_ACCELEROMETER) || (!hasKeys && has3d)) {
        v.accelerometer = true;
        v.why = c.props.test(INPUT_PROP_ACCELEROMETER)
                    ? tr("the kernel marks it as an accelerometer")
                    : tr("it has X, Y and Z axes and no buttons, which udev takes for an accelerometer");
        return v;
    }
    const bool hasStylus = c.key.test(BTN_STYLUS);
    const bool hasPen = c.key.test(BTN_TOOL_PEN);
    const bool fingerButNoPen = c.key.test(BTN_TOOL_FINGER) && !hasPen;
    bool hasMouseButton = false;
    for (int b = BTN_MOUSE; b < BTN_JOYSTICK && !hasMouseButton; ++b) hasMouseButton = c.key.test(b);
    const bool hasRel = c.ev.test(EV_REL) && c.rel.test(REL_X) && c.rel.test(REL_Y);
    bool hasMt = c.abs.test(ABS_MT_POSITION_X) && c.abs.test(ABS_MT_POSITION_Y);
    // A device that has both the slot code and the code just below it is taken to list absolute
    // codes wholesale, so its touch positions count for nothing.
    if (hasMt && c.abs.test(ABS_MT_SLOT) && c.abs.test(ABS_MT_SLOT - 1)) hasMt = false;
    const bool isDirect = c.props.test(INPUT_PROP_DIRECT);
    const bool hasTouch = c.key.test(BTN_TOUCH);
    const bool hasPadButtons = c.key.test(BTN_0) && c.key.test(BTN_1) && !hasPen;
    const bool hasWheel = c.ev.test(EV_REL) && (c.rel.test(REL_WHEEL) || c.rel.test(REL_HWHEEL));

    int buttons = 0, axes = 0;
    // The same kind of guard for buttons: with the code just below the joystick range set, no
    // button is counted. Axes are counted regardless.
    if (!c.key.test(BTN_JOYSTICK - 1)) {
        for (int b = BTN_JOYSTICK; b < BTN_DIGI; ++b) buttons += c.key.test(b);
        for (int b = BTN_TRIGGER_HAPPY1; b <= BTN_TRIGGER_HAPPY40; ++b) buttons += c.key.test(b);
        for (int b = BTN_DPAD_UP; b <= BTN_DPAD_RIGHT; ++b) buttons += c.key.test(b);
    }
    // Runs from 0x03 to 0x17, so X, Y and Z do not count. A device with X, Y and Rx and no buttons
    // scores 1, which is too few below.
    for (int a = ABS_RX; a < ABS_PRESSURE; ++a) axes += c.abs.test(a);

    bool tablet = false, touchpad = false, absMouse = false, touchscreen = false, joystick = false;
    // At this stage one axis or button is enough for a joystick; the minimum of two is applied
    // further down. With X and Y present the pointer kinds are tried first, and the joystick comes
    // last.
    if (hasAbsCoordinates) {
        if (hasStylus || hasPen) tablet = true;
        else if (fingerButNoPen && !isDirect) touchpad = true;
        else if (hasMouseButton) absMouse = true;
        else if (hasTouch || isDirect) touchscreen = true;
        else if (buttons > 0 || axes > 0) joystick = true;
    } else if (buttons > 0 || axes > 0) {
        joystick = true;
    }
    // Adds to the flags set above without clearing them, so a device can end up as joystick and
    // touchscreen at once.
    if (hasMt) {
        if (hasStylus || hasPen) tablet = true;
        else if (fingerButNoPen && !isDirect) touchpad = true;
        else if (hasTouch || isDirect) touchscreen = true;
    }
    if (hasPadButtons && hasWheel && !hasRel) tablet = true;
    // Uses the joystick flag before the checks below can withdraw it. A device that loses the
    // joystick verdict there does not become a mouse instead.
    const bool mouse = !tablet && !touchpad && !joystick && hasMouseButton && (hasRel || !hasAbsCoordinates);

    // TRANSLATORS: the %1 of "it has %1 (Rx to the hat axes, gas and brake among them) and %2".
    const std::string countedAxes = trn("%1 joystick axis", "%1 joystick axes", axes);
    // TRANSLATORS: the %2 of "it has %1 (Rx to the hat axes, gas and brake among them) and %2".
    const std::string countedButtons = trn("%1 joystick button", "%1 joystick buttons", buttons);
    if (joystick) {
        static constexpr int kKeyboardKeys[] = {29, 58, 69, 110, 113, 140, 144, 155, 164, 224};
        int keyboardKeys = 0;
        if (hasKeys)
            for (int k : kKeyboardKeys) keyboardKeys += c.key.test(k);
        // Four of the ten listed codes are enough; with three the device can still be a joystick.
        // This test comes first, so its reason wins over too few axes.
        if (keyboardKeys >= 4) {
            joystick = false;
            v.why = tr("it has keyboard keys, so udev takes it for a keyboard");
        } else if (buttons + axes < 2) {
            joystick = false;
            // TRANSLATORS: %1 is "3 joystick axes", %2 "1 joystick button"; udev wants two of them in all.
            v.why = tr("it has %1 (Rx to the hat axes, gas and brake among them) and %2; udev wants two at least", countedAxes,
                       countedButtons);
        } else if (hasWheel && hasPadButtons) {
            joystick = false;
            v.why = tr("it has a wheel and pad buttons, so udev takes it for a tablet pad");
        }
    }
    v.joystick = joystick;
    if (tablet) v.otherKind = "tablet";
    else if (touchpad) v.otherKind = "touchpad";
    else if (touchscreen) v.otherKind = "touchscreen";
    else if (absMouse || mouse) v.otherKind = "mouse";
    // Picks the sentence in the order joystick, other kind, then the rest. A reason noted when the
    // joystick verdict was withdrawn survives unless another kind applies.
    if (joystick) {
        // TRANSLATORS: %1 is "3 joystick axes", %2 "1 joystick button".
        v.why = tr("it has %1 (Rx to the hat axes, gas and brake among them) and %2", countedAxes, countedButtons);
    } else if (tablet) {
        v.why = tr("its buttons and axes make it a tablet for udev");
    } else if (touchpad) {
        v.why = tr("its buttons and axes make it a touchpad for udev");
    } else if (touchscreen) {
        v.why = tr("its buttons and axes make it a touchscreen for udev");
    } else if (absMouse || mouse) {
        v.why = tr("its buttons and axes make it a mouse for udev");
    } else if (v.why.empty()) {
        v.why = hasAbsCoordinates
                    // TRANSLATORS: %1 is "3 joystick axes", %2 "1 joystick button"; udev wants two of them in all.
                    ? tr("it has %1 (Rx to the hat axes, gas and brake among them) and %2 beside X and Y; udev wants two at least",
                         countedAxes, countedButtons)
                    : tr("it has %1 (Rx to the hat axes, gas and brake among them) and %2; udev wants two at least", countedAxes,
                         countedButtons);
    }
    return v;
}

bool joydevBinds(const InputCaps& c) {
    if (c.ev.test(EV_KEY) && (c.key.test(BTN_TOUCH) || c.key.test(BTN_DIGI))) return false;
    // Only the property counts here, not the X, Y and Z guess udev makes. Three such axes without
    // buttons are an accelerometer for udev and still get a js node.
    if (c.props.test(INPUT_PROP_ACCELEROMETER)) return false;
    // One of these four axes, or one of the three buttons below, is needed. A set with just gas
    // and brake has two joystick axes for udev, yet joydev does not bind it.
    const bool abs = c.ev.test(EV_ABS) &&
                     (c.abs.test(ABS_X) || c.abs.test(ABS_Z) || c.abs.test(ABS_WHEEL) || c.abs.test(ABS_THROTTLE));
    const bool keys = c.ev.test(EV_KEY) && (c.key.test(BTN_JOYSTICK) || c.key.test(BTN_GAMEPAD) || c.key.test(BTN_TRIGGER_HAPPY1));
    if (!abs && !keys) return false;
    // An absolute mouse (X and Y, a left button, no joystick buttons) is not one.
    const bool absoluteMouse = c.ev.test(EV_KEY) && c.ev.test(EV_ABS) && c.abs.test(ABS_X) && c.abs.test(ABS_Y) &&
                               c.key.test(0x110) && !keys;
    return !absoluteMouse;
}

std::string absName(int code) {
    static const char* const kNames[] = {"ABS_X", "ABS_Y", "ABS_Z", "ABS_RX", "ABS_RY", "ABS_RZ", "ABS_THROTTLE",
                                         "ABS_RUDDER", "ABS_WHEEL", "ABS_GAS", "ABS_BRAKE"};
    // The table is indexed by the code itself, so its order must follow the codes from 0x00 to
    // 0x0a without a gap.
    if (code >= 0 && code < static_cast<int>(std::size(kNames))) return kNames[code];
    if (code == ABS_HAT0X) return "ABS_HAT0X";
    if (code == ABS_HAT0Y) return "ABS_HAT0Y";
    if (code == ABS_MISC) return "ABS_MISC";
    char buf[16];
    std::snprintf(buf, sizeof buf, "ABS_0x%02x", code);
    return buf;
}

}  // namespace zentrove

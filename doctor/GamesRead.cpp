/*
 * Works out what share of its travel a pedal shows to games, by predicting from the report
 * descriptor which axis carries it and then reading that axis back from the input nodes. A Reading
 * object serves one call: it predicts the mappings, locates the pedals, reads the event nodes, and
 * last fills in the results, fetching js nodes as they come up. Later steps rely on the maps
 * filled by earlier ones. Failures become sentences in the result and leave the shares concerned
 * negative.
 */
#include "doctor/GamesRead.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "doctor/InputCaps.h"
#include "doctor/KernelMapping.h"
#include "platform/HidDevice.h"
#include "platform/Messages.h"

namespace zentrove {

namespace {

// The input device that reports `code`: by its capabilities, or where they do not parse, the
// first with an event node.
const InputDeviceFacts* inputWith(const HidFacts& hid, int code) {
    // A device whose capability text does not parse ends the search at once, even if a later one
    // lists the code. The code must stay below 0x40, since bitset::test throws beyond its size.
    for (const InputDeviceFacts& in : hid.inputs) {
        std::bitset<0x40> abs;
        if (in.node("event") == nullptr) continue;
        if (!parseCapabilityBits(in.abs, abs) || abs.test(static_cast<std::size_t>(code))) return &in;
    }
    return nullptr;
}

// Clamps first, so a value outside the range gives 0 or 100; 256 in 0..1024 gives 25. An empty or
// reversed range gives -1, the mark for unknown that the result fields start with.
double share(std::int64_t value, std::int64_t minimum, std::int64_t maximum) {
    if (maximum <= minimum) return -1;
    return 100.0 * static_cast<double>(std::clamp(value, minimum, maximum) - minimum) / static_cast<double>(maximum - minimum);
}

double joydevShare(std::int32_t value, const JsCorrection& c) { return share(joydevValue(value, c), -32767, 32767); }

// Points into the caller's HidFacts, so it holds just as long as that list stays unchanged. A null
// event means the pedal has no axis to read.
struct Located {
    const InputDeviceFacts* input = nullptr;
    const InputNodeFacts* event = nullptr;
    int code = 0;
};

class Reading {
public:
    Reading(InputStack& stack, const std::vector<HidFacts>& hids, std::uint32_t identity)
        : stack_(stack), hids_(hids), identity_(identity) {}

    GamesRead run(std::span<const PedalField> pedals) {
        // Sized before the early return, so the caller gets one entry per pedal even when no set
        // is listed.
        out_.pedals.resize(pedals.size());
        if (hids_.empty()) {
            // TRANSLATORS: %1 is the set's USB vendor and product ids, e.g. 1209:0001.
            problem(tr("the kernel lists no pedal set with the USB ids %1", usbIds(identity_)));
            return out_;
        }
        // Kept parallel to hids_: locate() uses one index for both.
        for (const HidFacts& h : hids_) mappings_.push_back(predictKernelMapping(h.descriptor));
        // Where each pedal lies first, so that each node is read once for all the pedals it carries.
        std::vector<Located> at;
        std::map<std::string, std::vector<int>> codes;
        for (const PedalField& p : pedals) {
            at.push_back(locate(p));
            if (at.back().event != nullptr) codes[at.back().event->path].push_back(at.back().code);
        }
        for (const auto& [node, nodeCodes] : codes) {
            int error = 0;
            // The map entry is created in the call itself, so a failure has to erase it:
            // readPedal() takes a present entry for a node that was read.
            if (!stack_.readAbs(node, nodeCodes, events_[node], error)) {
                events_.erase(node);
                // TRANSLATORS: %1 is a device node (/dev/input/event7), %2 the system's reason.
                problem(tr("%1 cannot be read (%2)", node, std::strerror(error)));
            }
        }
        for (std::size_t i = 0; i < pedals.size(); ++i) readPedal(at[i], out_.pedals[i]);
        return out_;
    }

private:
    void problem(const std::string& text) {
        // Several pedals can meet the same failure, so a text already listed is dropped.
        if (std::find(out_.problems.begin(), out_.problems.end(), text) == out_.problems.end()) out_.problems.push_back(text);
    }

    Located locate(const PedalField& pedal) {
        bool descriptorRead = false;
        for (std::size_t h = 0; h < hids_.size(); ++h) {
            descriptorRead = descriptorRead || !hids_[h].descriptor.empty();
            for (const MappedAxis& a : mappings_[h].axes) {
                // First bit and width must both match. The first axis that does decides: if its
                // device offers no event node for the code, later HID entries are not tried.
                if (a.bits != pedal.bits || a.bit != pedal.bit) continue;
                if (const InputDeviceFacts* in = inputWith(hids_[h], a.code)) return {in, in->node("event"), a.code};
                problem(hids_[h].inputs.empty() ? tr("the kernel made no input device of the set")
                                                // TRANSLATORS: %1 is an input event code, e.g. ABS_GAS.
                                                : tr("no event node of the set reports %1", absName(a.code)));
                return {};
            }
        }
        problem(descriptorRead
                    // TRANSLATORS: %1 is the name of a pedal, e.g. clutch.
                    ? tr("the kernel makes no axis of the %1's value: games that read input devices do not see it", pedal.name)
                    : tr("the set's report descriptor cannot be read: where the kernel puts each pedal is not known"));
        return {};
    }

    void readPedal(const Located& at, PedalAsGamesRead& out) {
        if (at.event == nullptr) return;
        // Set before the value is looked up, so the axis is still named when its node could not be
        // read.
        out.axis = at.event->path + " " + absName(at.code);
        const auto axes = events_.find(at.event->path);
        if (axes == events_.end()) return;
        const auto info = axes->second.find(at.code);
        if (info == axes->second.end()) return;
        const AbsInfo& a = info->second;
        out.event = share(a.value, a.minimum, a.maximum);
        // Without a flat there is no dead band to apply, and taking the event share as it is
        // avoids the rounding of the fixed-point correction.
        out.flat = a.flat == 0 ? out.event : joydevShare(a.value, flatCorrection(a.minimum, a.maximum, a.flat));
        const InputNodeFacts* js = at.input->node("js");
        if (js == nullptr) return;
        // A js node is read once, at the first pedal that needs it. A failed read stays cached as
        // an empty state, so it is not retried and js stays negative.
        auto [state, fresh] = jss_.try_emplace(js->path);
        if (fresh) {
            int error = 0;
            if (!stack_.readJs(js->path, state->second, error)) {
                state->second = {};
                // TRANSLATORS: %1 is a device node (/dev/input/js0), %2 the system's reason.
                problem(tr("%1 cannot be read (%2)", js->path, std::strerror(error)));
            }
        }
        const JsState& s = state->second;
        for (std::size_t k = 0; k < s.axisCodes.size() && k < s.corrections.size(); ++k)
            if (s.axisCodes[k] == at.code) out.js = joydevShare(a.value, s.corrections[k]);
    }

    InputStack& stack_;
    const std::vector<HidFacts>& hids_;
    std::uint32_t identity_;
    std::vector<KernelMapping> mappings_;
    std::map<std::string, std::map<int, AbsInfo>> events_;  // what each event node read
    std::map<std::string, JsState> jss_;                    // each js node's; empty where it could not be read
    GamesRead out_;
};

}  // namespace

GamesRead readPedalsAsGames(InputStack& stack, const std::vector<HidFacts>& hids, std::uint32_t identity,
                            std::span<const PedalField> pedals) {
    return Reading(stack, hids, identity).run(pedals);
}

std::int32_t joydevValue(std::int32_t value, const JsCorrection& c) {
    std::int64_t v = value;
    // Type 1 is a broken line: 0 between coef[0] and coef[1], with a slope on either side in units
    // of 1/16384. Type 0 passes the value through. The products are 64-bit because a 32-bit one
    // would overflow.
    if (c.type == 1) {
        v = v > c.coef[0] ? (v < c.coef[1] ? 0 : (std::int64_t{c.coef[3]} * (v - c.coef[1])) >> 14)
                          : (std::int64_t{c.coef[2]} * (v - c.coef[0])) >> 14;
    } else if (c.type != 0) {
        return 0;
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -32767, 32767));
}

JsCorrection flatCorrection(std::int32_t minimum, std::int32_t maximum, std::int32_t flat) {
    JsCorrection c;
    c.type = 1;
    const std::int64_t middle = (std::int64_t{maximum} + minimum) / 2;
    c.coef[0] = static_cast<std::int32_t>(middle - flat);
    c.coef[1] = static_cast<std::int32_t>(middle + flat);
    // For 0..1023 with flat 63 the middle is 511, the dead band 448..574 and half 511 - 126 = 385.
    // The slope is 2^29 / 385 = 1394469, so full deflection comes at 574 + 385 = 959, before the
    // end of the travel.
    const std::int64_t half = (std::int64_t{maximum} - minimum) / 2 - 2 * std::int64_t{flat};
    // 2^29 shifted right by 14 is 32768, so the output reaches its limit half units outside the
    // band. The test keeps a flat of a quarter of the range from dividing by zero.
    if (half != 0) c.coef[2] = c.coef[3] = static_cast<std::int32_t>((std::int64_t{1} << 29) / half);
    return c;
}

}  // namespace zentrove

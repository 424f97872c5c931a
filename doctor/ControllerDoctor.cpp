/*
 * Compares what the HID stack and the game-controller API say of one pedal set and turns it into
 * findings with a status, a consequence and a fix. The examination goes from attached to openable,
 * listed, axes and dead zones, and ends early where a stage leaves nothing further to look at.
 * Apart from it, the axes can be read as percentages of their ranges, and these then matched to
 * pedals by their place in the report, not by name or order.
 */
#include "doctor/ControllerDoctor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace zentrove {

namespace {

std::string range(std::int32_t minimum, std::int32_t maximum) { return std::to_string(minimum) + ".." + std::to_string(maximum); }

// Made for one run(): findings gather in report_, so a second run would add to those of the first.
// The device list and the API are held by reference and must outlive it.
class ControllerExamination {
public:
    ControllerExamination(const std::vector<HidDeviceInfo>& attached, GameControllerApi& api, std::uint32_t identity)
        : attached_(attached), api_(api), identity_(identity) {
        report_.identity = identity;
    }

    DoctorReport run() {
        // Holds pointers into attached_, as sets below does into controllers; neither vector may
        // change while they are in use. One set can show up as several interfaces.
        std::vector<const HidDeviceInfo*> interfaces;
        for (const HidDeviceInfo& d : attached_)
            if (d.productIdentity == identity_) interfaces.push_back(&d);
        std::vector<GameControllerFacts> controllers;
        std::string apiError;
        // A failed listing does not end the run here: what the HID stack knows of access to the
        // set is still worth reporting first.
        const bool listed = api_.list(controllers, apiError);
        std::vector<const GameControllerFacts*> sets;
        for (const GameControllerFacts& c : controllers)
            if (c.productIdentity == identity_) sets.push_back(&c);

        // Both views must be empty. A set that only one of them knows is attached, and is examined
        // further.
        if (interfaces.empty() && sets.empty()) {
            add("set", Finding::Status::Fix, "no pedal set with the USB ids " + usbIds(identity_) + " is attached as a game controller",
                "games see no pedals",
                "plug it in and run zentrove doctor again; a set with other ids: zentrove doctor --device VID:PID (Device "
                "Manager shows them under the set's Properties, Details, Hardware Ids)");
            return report_;
        }
        bool held = false;
        for (const HidDeviceInfo* d : interfaces) {
            add("set", Finding::Status::Ok, "pedal set " + usbIds(identity_) + ": " + d->path);
            // The call stands left of the || so that it runs for each interface; with held first,
            // the interfaces after a held one would get no access finding.
            held = examineAccess(*d) || held;
        }
        if (!listed) {
            add("controller", Finding::Status::Note, apiError + "; what games see is not known");
            return report_;
        }
        // The HID stack has the set but the API does not list it. Whether an interface was found
        // held decides the advice: close the other program, or plug the set in again.
        if (sets.empty()) {
            add("controller", Finding::Status::Fix, "DirectInput does not list the set among the game controllers",
                "games that use DirectInput do not see the pedals",
                held ? "close the program that holds the set (see access)"
                     : "unplug the set and plug it in again; Windows' Game Controllers settings (joy.cpl) should then list it");
            return report_;
        }
        for (const GameControllerFacts* c : sets) examineController(*c);
        return report_;
    }

private:
    void add(std::string topic, Finding::Status status, std::string text, std::string consequence = "", std::string fix = "") {
        report_.findings.push_back({std::move(topic), status, std::move(text), std::move(consequence), std::move(fix)});
    }

    // Whether another program holds the interface so that nobody else can open it.
    bool examineAccess(const HidDeviceInfo& d) {
        // EBUSY and EACCES both count as held, which steers the advice in run() towards closing a
        // program. Another error is only noted, as it does not tell who or what is in the way.
        switch (d.accessError) {
            case 0: add("access", Finding::Status::Ok, "programs can open the set beside each other"); return false;
            case EBUSY:
                add("access", Finding::Status::Fix, "another program has opened the set without sharing it",
                    "while it runs, no game and no other program can open the set: DirectInput does not list it",
                    "close that program (a tool that hides controllers from games, or a game or driver that takes the set "
                    "for itself)");
                return true;
            case EACCES:
                add("access", Finding::Status::Fix, "Windows denies access to the set", "games cannot open it",
                    "close programs that hide or take over game controllers; then unplug the set and plug it in again");
                return true;
            default:
                add("access", Finding::Status::Note, std::string("the set cannot be opened (") + std::strerror(d.accessError) + ")");
                return false;
        }
    }

    void examineController(const GameControllerFacts& c) {
        // A controller that cannot be opened has no axes to judge, so its examination ends with
        // this one finding.
        if (!c.openError.empty()) {
            add("controller", Finding::Status::Fix, "DirectInput lists the set as \"" + c.name + "\" but cannot open it (" + c.openError + ")",
                "games that use DirectInput do not see the pedals", "unplug the set and plug it in again");
            return;
        }
        add("controller", Finding::Status::Ok, "DirectInput lists the set among the game controllers as \"" + c.name + "\" (" + c.kind + ")");
        if (c.axes.empty()) {
            add("axes", Finding::Status::Fix, "DirectInput finds no axis on the set", "games see no pedal",
                "unplug the set and plug it in again");
            return;
        }
        // In the order of their usages (X, Y, Z, ...), not DirectInput's.
        std::vector<ControllerAxis> sorted = c.axes;
        // Sorts a copy by usage page first and usage second; axes with the same usage keep the
        // order the API gave them.
        std::stable_sort(sorted.begin(), sorted.end(), [](const ControllerAxis& a, const ControllerAxis& b) {
            return std::pair(a.usagePage, a.usage) < std::pair(b.usagePage, b.usage);
        });
        // One pass builds two texts: axes lists each axis, dead only those with a dead zone or a
        // reduced saturation. An axis with logical range 0..1023 that is read as 0..65535 gives "X
        // 0..1023, read as 0..65535".
        std::string axes = "DirectInput's axes:", dead;
        for (const ControllerAxis& a : sorted) {
            axes.append(&a == &sorted.front() ? " " : "; ").append(a.name);
            if (a.logicalRangeRead) axes.append(" ").append(range(a.logicalMinimum, a.logicalMaximum));
            if (a.rangeRead) axes.append(a.logicalRangeRead ? ", read as " : " read as ").append(range(a.minimum, a.maximum));
            // Both values are in hundredths of a percent: a dead zone of 500 prints as 5 %, and a
            // saturation of 10000 is the full 100 %, which needs no mention.
            if (a.deadZone > 0 || a.saturation < 10000)
                dead += (dead.empty() ? "" : "; ") + a.name + ": dead zone " + percent(a.deadZone / 100.0) + " %, saturation " +
                        percent(a.saturation / 100.0) + " %";
        }
        add("axes", Finding::Status::Note, axes);
        if (dead.empty()) {
            add("deadzone", Finding::Status::Ok,
                "DirectInput applies no dead zone and full saturation to the axes unless a game sets its own");
            return;
        }
        add("deadzone", Finding::Status::Fix, "DirectInput applies by default " + dead,
            "a game that keeps these values sees that stretch around the middle of a pedal's travel as standing still and "
            "a pedal near its end as at its end",
            "set the dead zone to 0 and the saturation to 100 % in the game's controller settings; the set's own dead zones "
            "replace them");
    }

    const std::vector<HidDeviceInfo>& attached_;
    GameControllerApi& api_;
    std::uint32_t identity_;
    DoctorReport report_;
};

}  // namespace

DoctorReport examineGameControllers(const std::vector<HidDeviceInfo>& attached, GameControllerApi& api, std::uint32_t identity) {
    return ControllerExamination(attached, api, identity).run();
}

std::vector<AxisAsGamesRead> axesAsGamesRead(GameControllerApi& api, std::uint32_t identity, std::string& problem) {
    std::vector<ControllerValue> values;
    std::vector<AxisAsGamesRead> out;
    // On failure the list stays empty and problem holds what the API put there.
    if (!api.read(identity, values, problem)) return out;
    for (const ControllerValue& v : values) {
        // Computed in 64 bits, since the width of a range can exceed 32 signed bits:
        // -2147483648..2147483647 is 4294967295 wide.
        const std::int64_t width = std::int64_t{v.maximum} - v.minimum;
        const std::int64_t at = std::clamp<std::int64_t>(v.value, v.minimum, v.maximum) - v.minimum;
        // Range -1000..1000 with value 500 gives at = 1500 of width 2000, so 75 percent. A value
        // outside the range was clamped to its nearer end, and a range without width gives 0
        // rather than a division by zero.
        out.push_back({v.name, width > 0 ? 100.0 * static_cast<double>(at) / static_cast<double>(width) : 0.0, v.bit, v.bits});
    }
    // The read succeeded but brought no values; the caller still gets a reason with the empty
    // list.
    if (out.empty()) problem = "DirectInput gives the set no axis";
    return out;
}

std::vector<double> pedalsFromAxes(const std::vector<AxisAsGamesRead>& axes, std::span<const PedalField> pedals) {
    std::vector<double> out;
    for (const PedalField& p : pedals) {
        // Both the first bit and the size must agree. An axis whose place is not known has 0 bits
        // and so matches no field that has a size.
        const auto a = std::find_if(axes.begin(), axes.end(), [&](const AxisAsGamesRead& x) { return x.bits == p.bits && x.bit == p.bit; });
        // One entry is added for each pedal, found or not, so the result keeps the order and the
        // length of pedals.
        out.push_back(a == axes.end() ? -1 : a->percent);
    }
    return out;
}

}  // namespace zentrove

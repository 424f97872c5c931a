#include "doctor/ControllerDoctor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/Messages.h"

namespace zentrove {

namespace {

std::string range(std::int32_t minimum, std::int32_t maximum) { return std::to_string(minimum) + ".." + std::to_string(maximum); }

class ControllerExamination {
public:
    ControllerExamination(const std::vector<HidDeviceInfo>& attached, GameControllerApi& api, std::uint32_t identity)
        : attached_(attached), api_(api), identity_(identity) {
        report_.identity = identity;
    }

    DoctorReport run() {
        std::vector<const HidDeviceInfo*> interfaces;
        for (const HidDeviceInfo& d : attached_)
            if (d.productIdentity == identity_) interfaces.push_back(&d);
        std::vector<GameControllerFacts> controllers;
        std::string apiError;
        const bool listed = api_.list(controllers, apiError);
        std::vector<const GameControllerFacts*> sets;
        for (const GameControllerFacts& c : controllers)
            if (c.productIdentity == identity_) sets.push_back(&c);

        if (interfaces.empty() && sets.empty()) {
            // TRANSLATORS: %1 is the set's USB vendor and product ids, e.g. 1209:0001.
            add("set", Finding::Status::Fix, tr("no pedal set with the USB ids %1 is attached as a game controller", usbIds(identity_)),
                tr("games see no pedals"),
                // TRANSLATORS: the commands stay as they are; Device Manager, Properties, Details and Hardware Ids
                // are named as Windows names them in the language.
                tr("plug it in and run zentrove doctor again; a set with other ids: zentrove doctor --device VID:PID (Device "
                   "Manager shows them under the set's Properties, Details, Hardware Ids)"));
            return report_;
        }
        bool held = false;
        for (const HidDeviceInfo* d : interfaces) {
            // TRANSLATORS: %1 is the set's USB ids (1209:0001), %2 where the system has it.
            add("set", Finding::Status::Ok, tr("pedal set %1: %2", usbIds(identity_), d->path));
            held = examineAccess(*d) || held;
        }
        if (!listed) {
            // TRANSLATORS: %1 is why the game controllers could not be listed.
            add("controller", Finding::Status::Note, tr("%1; what games see is not known", apiError));
            return report_;
        }
        if (sets.empty()) {
            add("controller", Finding::Status::Fix, tr("DirectInput does not list the set among the game controllers"),
                tr("games that use DirectInput do not see the pedals"),
                // TRANSLATORS: "access" is the name of a finding of the doctor's, shown before it: keep it as it is.
                held ? tr("close the program that holds the set (see access)")
                     : tr("unplug the set and plug it in again; Windows' Game Controllers settings (joy.cpl) should then list it"));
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
        switch (d.accessError) {
            case 0: add("access", Finding::Status::Ok, tr("programs can open the set beside each other")); return false;
            case EBUSY:
                add("access", Finding::Status::Fix, tr("another program has opened the set without sharing it"),
                    tr("while it runs, no game and no other program can open the set: DirectInput does not list it"),
                    tr("close that program (a tool that hides controllers from games, or a game or driver that takes the set "
                       "for itself)"));
                return true;
            case EACCES:
                add("access", Finding::Status::Fix, tr("Windows denies access to the set"), tr("games cannot open it"),
                    tr("close programs that hide or take over game controllers; then unplug the set and plug it in again"));
                return true;
            default:
                // TRANSLATORS: %1 is the system's reason.
                add("access", Finding::Status::Note, tr("the set cannot be opened (%1)", std::strerror(d.accessError)));
                return false;
        }
    }

    void examineController(const GameControllerFacts& c) {
        if (!c.openError.empty()) {
            // TRANSLATORS: %1 is the name the set has for games, %2 why it cannot be opened.
            add("controller", Finding::Status::Fix, tr("DirectInput lists the set as \"%1\" but cannot open it (%2)", c.name, c.openError),
                tr("games that use DirectInput do not see the pedals"), tr("unplug the set and plug it in again"));
            return;
        }
        // TRANSLATORS: %1 is the name the set has for games, %2 the kind of controller DirectInput takes it for.
        add("controller", Finding::Status::Ok, tr("DirectInput lists the set among the game controllers as \"%1\" (%2)", c.name, c.kind));
        if (c.axes.empty()) {
            add("axes", Finding::Status::Fix, tr("DirectInput finds no axis on the set"), tr("games see no pedal"),
                tr("unplug the set and plug it in again"));
            return;
        }
        // In the order of their usages (X, Y, Z, ...), not DirectInput's.
        std::vector<ControllerAxis> sorted = c.axes;
        std::stable_sort(sorted.begin(), sorted.end(), [](const ControllerAxis& a, const ControllerAxis& b) {
            return std::pair(a.usagePage, a.usage) < std::pair(b.usagePage, b.usage);
        });
        std::string axes, dead;
        for (const ControllerAxis& a : sorted) {
            if (!axes.empty()) axes += "; ";
            const std::string logical = range(a.logicalMinimum, a.logicalMaximum), read = range(a.minimum, a.maximum);
            // TRANSLATORS: an axis of DirectInput's: %1 its name (X Axis, Slider), %2 the range the set's report
            // gives its value, %3 the range games read it in.
            if (a.logicalRangeRead && a.rangeRead) axes += tr("%1 %2, read as %3", a.name, logical, read);
            else if (a.logicalRangeRead) axes += a.name + " " + logical;
            // TRANSLATORS: an axis of DirectInput's: %1 its name (X Axis, Slider), %2 the range games read it in.
            else if (a.rangeRead) axes += tr("%1 read as %2", a.name, read);
            else axes += a.name;
            if (a.deadZone > 0 || a.saturation < 10000)
                // TRANSLATORS: %1 is an axis' name (X Axis, Slider), %2 and %3 shares in percent.
                dead += (dead.empty() ? "" : "; ") + tr("%1: dead zone %2 %, saturation %3 %", a.name, percent(a.deadZone / 100.0),
                                                        percent(a.saturation / 100.0));
        }
        // TRANSLATORS: %1 lists the axes, each with its ranges.
        add("axes", Finding::Status::Note, tr("DirectInput's axes: %1", axes));
        if (dead.empty()) {
            add("deadzone", Finding::Status::Ok,
                tr("DirectInput applies no dead zone and full saturation to the axes unless a game sets its own"));
            return;
        }
        // TRANSLATORS: %1 lists the axes with their dead zones and saturations.
        add("deadzone", Finding::Status::Fix, tr("DirectInput applies by default %1", dead),
            tr("a game that keeps these values sees that stretch around the middle of a pedal's travel as standing still and "
               "a pedal near its end as at its end"),
            // xgettext:no-c-format
            tr("set the dead zone to 0 and the saturation to 100 % in the game's controller settings; the set's own dead zones "
               "replace them"));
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
    if (!api.read(identity, values, problem)) return out;
    for (const ControllerValue& v : values) {
        const std::int64_t width = std::int64_t{v.maximum} - v.minimum;
        const std::int64_t at = std::clamp<std::int64_t>(v.value, v.minimum, v.maximum) - v.minimum;
        out.push_back({v.name, width > 0 ? 100.0 * static_cast<double>(at) / static_cast<double>(width) : 0.0, v.bit, v.bits});
    }
    if (out.empty()) problem = tr("DirectInput gives the set no axis");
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

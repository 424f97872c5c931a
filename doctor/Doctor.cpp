#include "doctor/Doctor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "doctor/InputCaps.h"
#include "doctor/KernelMapping.h"
#include "platform/HidDevice.h"

namespace zentrove {

using namespace input;

namespace {

// The axis codes a pedal may have: X to Rz, throttle, rudder, wheel, gas and brake.
constexpr int kLastPedalCode = ABS_BRAKE;

std::string octal(std::uint32_t mode) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04o", mode);
    return buf;
}

std::string property(const std::map<std::string, std::string>& p, const std::string& name) {
    const auto it = p.find(name);
    return it == p.end() ? "" : it->second;
}

bool tagged(const InputNodeFacts& n, const char* tag) {
    std::string t = ":";
    t += tag;
    t += ':';
    return property(n.properties, "TAGS").find(t) != std::string::npos ||
           property(n.properties, "CURRENT_TAGS").find(t) != std::string::npos;
}

// An input device's capabilities as sysfs lists them, or where they do not parse, as the
// kernel's mapping predicts them.
InputCaps capsOf(const InputDeviceFacts& in, const KernelMapping& mapping) {
    InputCaps c;
    if (!parseCapabilityBits(in.ev, c.ev) || !parseCapabilityBits(in.abs, c.abs)) return mapping.caps;
    if (!parseCapabilityBits(in.key, c.key)) c.key.reset();
    if (!parseCapabilityBits(in.rel, c.rel)) c.rel.reset();
    std::bitset<0x20> props;
    if (parseCapabilityBits(in.props, props)) c.props = props;
    return c;
}

// The pedal axes of an input device as its event node reports them (EVIOCGABS), or where it
// cannot be read, as the kernel's mapping predicts them.
struct PedalAxes {
    std::vector<int> codes;       // the device's pedal axis codes
    std::map<int, AbsInfo> axes;  // what is known of them, by code
    bool read = false;            // from the event node
    int error = 0;                // why the node could not be read
};

std::vector<int> pedalCodes(const InputCaps& caps) {
    std::vector<int> codes;
    for (int code = 0; code <= kLastPedalCode; ++code)
        if (caps.abs.test(static_cast<std::size_t>(code))) codes.push_back(code);
    return codes;
}

// The axes `codes` as the kernel's mapping predicts them.
std::map<int, AbsInfo> predictedAxes(const std::vector<int>& codes, const KernelMapping& mapping) {
    std::map<int, AbsInfo> axes;
    for (int code : codes)
        if (const MappedAxis* a = mapping.axis(code)) axes[code] = {0, a->minimum, a->maximum, a->fuzz, a->flat, 0};
    return axes;
}

PedalAxes pedalAxesOf(InputStack& stack, const InputNodeFacts* event, const InputCaps& caps, const KernelMapping& mapping) {
    PedalAxes p;
    p.codes = pedalCodes(caps);
    if (event != nullptr && !p.codes.empty() && stack.readAbs(event->path, p.codes, p.axes, p.error)) {
        p.read = true;
        return p;
    }
    p.axes = predictedAxes(p.codes, mapping);
    return p;
}

// The set's built-in ids, as the build gives them.
constexpr std::uint32_t kBuiltInIds =
    static_cast<std::uint32_t>(ZENTROVE_VENDOR_ID) | (static_cast<std::uint32_t>(ZENTROVE_PRODUCT_ID) << 16);

// What scripts/install and the package name a file for these ids: the stem alone for the
// built-in ids, else with the ids ("69-zentrove-1234-5678.rules").
std::string installedName(const char* stem, const char* extension, std::uint32_t identity) {
    std::string ids = usbIds(identity);
    ids[4] = '-';
    return std::string(stem) + (identity == kBuiltInIds ? "" : "-" + ids) + extension;
}

// The hwdb entry's installation, for the set with these ids; `update` compiles udev's hwdb.
std::string hwdbFix(std::uint32_t identity, const std::string& update) {
    const std::string device = identity == kBuiltInIds ? "" : " --device " + usbIds(identity);
    return "install the hwdb entry: zentrove doctor" + device + " --print-hwdb | sudo tee /etc/udev/hwdb.d/" +
           hwdbFileName(identity) + ", then " + update + ", and unplug and plug the set in again (scripts/install" +
           device + " does the first two)";
}

class Examination {
public:
    Examination(InputStack& stack, std::uint32_t identity, const DoctorPlaces& places)
        : stack_(stack), identity_(identity), places_(places) {
        report_.identity = identity;
    }

    DoctorReport run() {
        const std::vector<HidFacts> hids = stack_.find(identity_);
        if (hids.empty()) {
            // What is known without the set: what is installed for it.
            add("set", Finding::Status::Fix, "no pedal set with the USB ids " + usbIds(identity_) + " is attached",
                "what the kernel and udev make of it shows only once it is plugged in",
                "plug it in and run zentrove doctor again; a set with other ids: zentrove doctor --device VID:PID (lsusb "
                "shows them)");
            examineRule();
            examineHwdb(false);
            return report_;
        }
        for (const HidFacts& hid : hids) examineHid(hid);
        examineHwdb(true);
        wineHint(hids);
        return report_;
    }

private:
    void add(std::string topic, Finding::Status status, std::string text, std::string consequence = "", std::string fix = "") {
        report_.findings.push_back({std::move(topic), status, std::move(text), std::move(consequence), std::move(fix)});
    }

    void examineHid(const HidFacts& hid) {
        const KernelMapping mapping = predictKernelMapping(hid.descriptor);
        add("set", Finding::Status::Ok,
            "pedal set " + usbIds(identity_) + ": " + hid.syspath + (hid.hidraw.empty() ? "" : ", " + hid.hidraw));
        if (hid.descriptor.empty()) {
            add("mapping", Finding::Status::Note, "its report descriptor cannot be read; the kernel's mapping is not predicted");
        } else if (!mapping.inputDevice) {
            add("mapping", Finding::Status::Note, "the kernel makes no input device of this interface: " + mapping.noDevice);
        } else {
            std::string text = "the kernel maps";
            for (const MappedAxis& a : mapping.axes)
                text += (&a == &mapping.axes.front() ? " " : "; ") + usageName(a.usage) + " to " + absName(a.code) + " " +
                        std::to_string(a.minimum) + ".." + std::to_string(a.maximum) + " fuzz " + std::to_string(a.fuzz) +
                        " flat " + std::to_string(a.flat);
            if (mapping.axes.empty()) text += " no axis";
            add("mapping", Finding::Status::Note, text);
        }
        for (const DroppedUsage& d : mapping.dropped)
            add("dropped", Finding::Status::Fix, "the kernel drops " + usageName(d.usage) + ": " + d.why,
                "games that read input devices (SDL, Wine, Proton, Steam) do not see this pedal",
                "only games given the set itself see it: Wine/Proton hidraw pass-through (see wine)");

        if (hid.inputs.empty()) {
            if (mapping.inputDevice)
                add("nodes", Finding::Status::Fix, "no input device of the set was found, though the kernel should make one",
                    "games see no pedals", "unplug the set and plug it in again; check `dmesg` for the hid driver's messages");
            return;
        }
        for (const InputDeviceFacts& in : hid.inputs) examineInput(in, mapping);
    }

    void examineInput(const InputDeviceFacts& in, const KernelMapping& mapping) {
        const InputNodeFacts* event = in.node("event");
        const InputNodeFacts* js = in.node("js");
        add("nodes", event != nullptr ? Finding::Status::Ok : Finding::Status::Fix,
            "input device \"" + in.name + "\" (" + in.syspath + "): " + (event != nullptr ? event->path : "no event node") +
                (js != nullptr ? ", " + js->path : ", no js node"),
            event != nullptr ? "" : "games that read event nodes (SDL, Wine, Proton, Steam) see nothing",
            event != nullptr ? "" : "unplug the set and plug it in again");
        const InputCaps caps = capsOf(in, mapping);
        examineClass(caps, event);
        if (event != nullptr) examineAccess(*event, js);
        const PedalAxes pedals = pedalAxesOf(stack_, event, caps, mapping);
        examineDeadZones(pedals, event);
        examineJoydev(caps, js, pedals);
    }

    void examineClass(const InputCaps& caps, const InputNodeFacts* event) {
        const UdevVerdict verdict = classifyLikeUdev(caps);
        bool joystick = verdict.joystick, accelerometer = verdict.accelerometer;
        bool byUdev = false;
        if (event != nullptr && property(event->properties, "ID_INPUT") == "1") {  // what udev actually gave it
            joystick = property(event->properties, "ID_INPUT_JOYSTICK") == "1";
            accelerometer = property(event->properties, "ID_INPUT_ACCELEROMETER") == "1";
            byUdev = true;
        }
        const std::string by = byUdev ? "udev" : "udev (as its rules would judge it)";
        // Where udev's properties and what the capabilities alone make of the set disagree, a
        // hwdb entry or a rule decided: the capabilities' reason then is not udev's.
        std::string why = verdict.why;
        if (joystick != verdict.joystick || accelerometer != verdict.accelerometer) {
            const std::string alone = verdict.accelerometer ? "an accelerometer"
                                      : verdict.joystick    ? "a joystick"
                                      : !verdict.otherKind.empty() ? "a " + verdict.otherKind
                                                                   : "no joystick";
            why = "a hwdb entry or rule says so (its capabilities alone would make it " + alone + ": " + verdict.why + ")";
        }
        if (joystick && !accelerometer) {
            add("class", Finding::Status::Ok, by + " takes the set for a joystick: " + why);
        } else if (accelerometer) {
            hwdbHelps_ = true;
            add("class", Finding::Status::Fix, by + " takes the set for an accelerometer: " + why,
                "no game sees it as a controller, its event node gets no uaccess tag, and the desktop may even turn the screen "
                "when a pedal moves", hwdbFix(identity_, hwdbUpdate()));
        } else {
            hwdbHelps_ = true;
            add("class", Finding::Status::Fix,
                by + " does not take the set for a joystick" + (verdict.otherKind.empty() ? "" : " but for a " + verdict.otherKind) + ": " + why,
                "without ID_INPUT_JOYSTICK the uaccess rule does not tag its event node, so SDL, Wine, Proton and Steam cannot "
                "open it", hwdbFix(identity_, hwdbUpdate()));
        }
    }

    void examineAccess(const InputNodeFacts& event, const InputNodeFacts* js) {
        const std::string who = event.statted ? " (owner " + std::to_string(event.uid) + ", group " + std::to_string(event.gid) +
                                                    ", mode " + octal(event.mode) + (tagged(event, "uaccess") ? ", tagged uaccess" : ", no uaccess tag") + ")"
                                              : "";
        if (event.accessError == 0) {
            if (stack_.userId() == 0)
                add("access", Finding::Status::Note, "root can open " + event.path + who + "; run zentrove doctor as your own user to see whether you can");
            else
                add("access", Finding::Status::Ok, "you can open " + event.path + who);
            return;
        }
        std::string consequence = "SDL, Wine, Proton and Steam cannot read the pedals";
        if (!tagged(event, "uaccess")) hwdbHelps_ = true;
        if (js != nullptr && js->accessError == 0) consequence += ", while " + js->path + " can be read: jstest works, games don't";
        const std::string fix = tagged(event, "uaccess")
                                    ? "the uaccess tag gives access to the user at the seat's active session: log in at the "
                                      "computer itself (a remote or su session gets none)"
                                    : hwdbFix(identity_, hwdbUpdate()) + "; it makes udev tag the node for the user at the seat";
        add("access", Finding::Status::Fix, "you cannot open " + event.path + who, consequence, fix);
    }

    void examineDeadZones(const PedalAxes& pedals, const InputNodeFacts* event) {
        std::string found;
        bool any = false;
        const std::string source = pedals.read ? "read from " + event->path : "predicted from the report descriptor";
        for (const auto& [code, info] : pedals.axes) {
            if (info.fuzz == 0 && info.flat == 0) continue;
            any = true;
            const double width = static_cast<double>(info.maximum) - info.minimum;
            found += (found.empty() ? "" : "; ") + absName(code) + " " + std::to_string(info.minimum) + ".." +
                     std::to_string(info.maximum) + " fuzz " + std::to_string(info.fuzz) + " flat " + std::to_string(info.flat) +
                     (width > 0 ? " (" + percent(200.0 * info.flat / width) + " % of the travel)" : "");
        }
        if (any) hwdbHelps_ = true;
        if (!any) {
            add("deadzone", Finding::Status::Ok, "no fuzz and no flat on the pedal axes (" + source + ")");
            return;
        }
        add("deadzone", Finding::Status::Fix, found + ", " + source,
            "fuzz hides small pedal moves from every game; flat is a dead band around the middle of the travel for games "
            "that honour it (SDL only with SDL_LINUX_JOYSTICK_DEADZONES=1) and for joydev",
            "zentrove doctor --fix-session sets both to 0 until the set is unplugged; for good, " + hwdbFix(identity_, hwdbUpdate()));
    }

    void examineJoydev(const InputCaps& caps, const InputNodeFacts* js, const PedalAxes& pedals) {
        if (js == nullptr) {
            add("js", Finding::Status::Note,
                std::string("no js node") + (joydevBinds(caps) ? "" : ": joydev binds only sets with an X, Z, wheel or throttle axis or joystick buttons") +
                    "; games read the event node");
            return;
        }
        JsState state;
        int error = 0;
        if (!stack_.readJs(js->path, state, error)) {
            add("js", Finding::Status::Note, "the correction of " + js->path + " cannot be read (" + std::strerror(error) + ")");
            return;
        }
        std::string found;
        for (std::size_t i = 0; i < state.axisCodes.size() && i < state.corrections.size(); ++i) {
            const auto axis = pedals.axes.find(state.axisCodes[i]);
            if (axis == pedals.axes.end()) continue;
            const int code = axis->first;
            const Band band = deadBand(state.corrections[i], axis->second.minimum, axis->second.maximum);
            if (band.empty()) continue;
            found += (found.empty() ? "" : "; ") + std::string("axis ") + std::to_string(i) + " (" + absName(code) + ") reads " +
                     percent(band.from) + "-" + percent(band.to) + " % of the travel as the middle";
        }
        if (found.empty()) {
            add("js", Finding::Status::Ok, js->path + ": no dead band on the pedal axes");
            return;
        }
        add("js", Finding::Status::Fix, js->path + ": " + found,
            "games that read js nodes see that stretch of a pedal's travel as standing still",
            "zentrove doctor --fix-session after each plug (joydev takes its band when the set is plugged in, so the hwdb "
            "entry does not remove it)");
    }

    // The udev rule that opens the set's hidraw node to the user at the seat, for these ids.
    void examineRule() {
        const std::string ids = usbIds(identity_);
        const std::string name = installedName("69-zentrove", ".rules", identity_);
        const std::string match = "ATTRS{idVendor}==\"" + ids.substr(0, 4) + "\", ATTRS{idProduct}==\"" + ids.substr(5) + "\"";
        for (const char* dir : {"/etc", "/usr/lib", "/lib"}) {
            const std::string path = std::string(dir) + "/udev/rules.d/" + name;
            if (const FileStamp f = stack_.file(places_.root + path); f.exists && f.text.find(match) != std::string::npos) {
                add("rule", Finding::Status::Ok, path + " gives the user at the seat access to the set");
                return;
            }
        }
        add("rule", Finding::Status::Fix, "the udev rule for " + ids + " (" + name + ") is not installed",
            "zentrove cannot open the set without root",
            identity_ == kBuiltInIds ? "install the package, or scripts/install" : "scripts/install --device " + ids);
    }

    // `known`: whether the findings above tell if the entry is needed (not without the set).
    void examineHwdb(bool known) {
        const std::string name = "/udev/hwdb.d/" + hwdbFileName(identity_);
        char needle[16];  // as the entry's match has them: v1209p0001
        std::snprintf(needle, sizeof needle, "v%04Xp%04X", identity_ & 0xFFFF, identity_ >> 16);
        FileStamp entry;
        std::string where;
        for (const char* dir : {"/etc", "/usr/lib", "/lib"}) {
            FileStamp f = stack_.file(places_.root + dir + name);
            if (f.exists && f.text.find(needle) != std::string::npos) {
                entry = f;
                where = std::string(dir) + name;
                break;
            }
        }
        // udev reads the first compiled hwdb it finds, in this order.
        std::int64_t compiled = 0;
        for (const char* bin : {"/etc/systemd/hwdb/hwdb.bin", "/etc/udev/hwdb.bin", "/usr/lib/systemd/hwdb/hwdb.bin",
                                "/usr/lib/udev/hwdb.bin", "/lib/udev/hwdb.bin"})
            if (const FileStamp f = stack_.file(places_.root + bin); f.exists) {
                compiled = f.modified;
                break;
            }
        const bool needed = hwdbHelps_;
        if (!entry.exists) {
            add("hwdb", needed ? Finding::Status::Fix : Finding::Status::Note,
                "the hwdb entry for " + usbIds(identity_) + " is not installed" +
                    (needed ? "" : known ? " (nothing above needs it)" : " (whether the set needs it shows once it is plugged in)"),
                "", needed || !known ? hwdbFix(identity_, hwdbUpdate()) : "");
        } else if (compiled < entry.modified) {
            add("hwdb", Finding::Status::Fix, where + " is installed but not compiled into udev's hwdb",
                "udev does not apply it", hwdbUpdate() + ", then unplug and plug the set in again");
        } else {
            add("hwdb", needed ? Finding::Status::Fix : Finding::Status::Ok, where + " is installed and compiled into udev's hwdb",
                needed ? "the set was plugged in before it was" : "",
                needed ? "unplug the set and plug it in again" : "");
        }
    }

    // The command that compiles the hwdb udev reads here. Where the distribution's udev keeps it
    // under /usr (--usr), a plain update would write a copy to /etc/udev that hides the
    // distribution's later updates; one already under /etc is the one udev reads.
    std::string hwdbUpdate() {
        if (!stack_.file(places_.root + "/etc/udev/hwdb.bin").exists &&
            (stack_.file(places_.root + "/usr/lib/udev/hwdb.bin").exists || stack_.file(places_.root + "/lib/udev/hwdb.bin").exists))
            return "sudo systemd-hwdb update --usr";
        return "sudo systemd-hwdb update";
    }

    void wineHint(const std::vector<HidFacts>& hids) {
        std::string node;
        for (const HidFacts& h : hids)
            if (!h.hidraw.empty()) node = h.hidraw;
        char proton[40];
        std::snprintf(proton, sizeof proton, "PROTON_ENABLE_HIDRAW=0x%04X/0x%04X", identity_ & 0xFFFF, identity_ >> 16);
        add("wine", Finding::Status::Note,
            "Wine and Proton read the set through SDL, with all of the above; to hand a game the set itself (every pedal, "
            "none of the kernel's fuzz and flat): Proton: launch options " + std::string(proton) +
                " %command%; Wine: DWORD EnableHidraw = 1 under HKLM\\System\\CurrentControlSet\\Services\\winebus" +
                (node.empty() ? "" : "; it needs " + node + " open to you (the udev rule 69-zentrove.rules)"));
    }

    InputStack& stack_;
    std::uint32_t identity_;
    DoctorPlaces places_;
    DoctorReport report_;
    bool hwdbHelps_ = false;  // a finding the hwdb entry fixes
};

}  // namespace

bool DoctorReport::somethingToFix() const {
    return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.status == Finding::Status::Fix; });
}

DoctorReport examine(InputStack& stack, std::uint32_t identity, const DoctorPlaces& places) {
    return Examination(stack, identity, places).run();
}

JsCorrection bandlessCorrection(std::int32_t minimum, std::int32_t maximum) {
    JsCorrection c;
    c.type = 1;  // JS_CORR_BROKEN
    c.precision = 0;
    const std::int32_t middle = static_cast<std::int32_t>((static_cast<std::int64_t>(maximum) + minimum) / 2);
    c.coef[0] = c.coef[1] = middle;
    // Each half of the travel on its own scale, so that both ends reach full deflection.
    const std::int64_t below = static_cast<std::int64_t>(middle) - minimum, above = static_cast<std::int64_t>(maximum) - middle;
    if (below > 0) c.coef[2] = static_cast<std::int32_t>((std::int64_t{1} << 29) / below);
    if (above > 0) c.coef[3] = static_cast<std::int32_t>((std::int64_t{1} << 29) / above);
    return c;
}

Band deadBand(const JsCorrection& c, std::int32_t minimum, std::int32_t maximum) {
    const double width = static_cast<double>(maximum) - minimum;
    if (c.type != 1 || width <= 0 || c.coef[1] <= c.coef[0]) return {};
    return {100.0 * (c.coef[0] - minimum) / width, 100.0 * (c.coef[1] - minimum) / width};
}

namespace {

// An input device of the set that carries its pedals: not one that udev takes for a pointer or
// touch device (a set may have a touch surface under the same hid device), with pedal axes.
bool carriesPedals(const InputCaps& caps) {
    return classifyLikeUdev(caps).otherKind.empty() && !caps.props.test(INPUT_PROP_DIRECT) &&
           !caps.abs.test(ABS_MT_SLOT) && !caps.abs.test(ABS_MT_POSITION_X);
}

// fuzz and flat 0 on the pedal axes `codes` of an opened event node; what it read in `axes`.
bool fixEventNode(InputStack::NodeToChange& node, const std::string& path, const std::vector<int>& codes,
                  std::map<int, AbsInfo>& axes, std::vector<std::string>& lines) {
    int error = 0;
    if (!node.readAbs(codes, axes, error)) {
        lines.push_back(path + ": its axes cannot be read (" + std::strerror(error) + ")");
        axes.clear();
        return false;
    }
    bool ok = true;
    for (const auto& [code, info] : axes) {
        if (info.fuzz == 0 && info.flat == 0) continue;
        AbsInfo fixed = info;
        fixed.fuzz = fixed.flat = 0;
        if (node.writeAbs(code, fixed, error)) {
            lines.push_back(path + " " + absName(code) + ": fuzz " + std::to_string(info.fuzz) + " and flat " +
                            std::to_string(info.flat) + " set to 0");
        } else {
            lines.push_back(path + " " + absName(code) + ": cannot be set (" + std::strerror(error) + ")");
            ok = false;
        }
    }
    return ok;
}

// joydev's correction without a band on the pedal axes of an opened js node, from their ranges.
bool fixJsNode(InputStack::NodeToChange& node, const std::string& path, const std::map<int, AbsInfo>& axes,
               std::vector<std::string>& lines) {
    JsState state;
    int error = 0;
    if (!node.readJs(state, error)) {
        lines.push_back(path + ": its correction cannot be read (" + std::strerror(error) + ")");
        return false;
    }
    bool changed = false;
    for (std::size_t i = 0; i < state.axisCodes.size() && i < state.corrections.size(); ++i) {
        const auto axis = axes.find(state.axisCodes[i]);
        if (axis == axes.end()) continue;
        const JsCorrection bandless = bandlessCorrection(axis->second.minimum, axis->second.maximum);
        if (state.corrections[i] == bandless) continue;
        state.corrections[i] = bandless;
        changed = true;
    }
    if (!changed) return true;
    if (!node.writeJs(state, error)) {
        lines.push_back(path + ": its correction cannot be set (" + std::strerror(error) + ")");
        return false;
    }
    lines.push_back(path + ": the pedal axes' correction has no dead band now");
    return true;
}

}  // namespace

bool fixSession(InputStack& stack, std::uint32_t identity, std::vector<std::string>& lines, bool change) {
    bool ok = true;
    bool anyNode = false;
    for (const HidFacts& hid : stack.find(identity)) {
        const KernelMapping mapping = predictKernelMapping(hid.descriptor);
        for (const InputDeviceFacts& in : hid.inputs) {
            const InputCaps caps = capsOf(in, mapping);
            const std::vector<int> codes = pedalCodes(caps);
            if (in.nodes.empty()) continue;
            anyNode = true;
            if (codes.empty() || !carriesPedals(caps)) {
                lines.push_back("input device \"" + in.name + "\" (" + in.syspath + "): no pedals; left as it is");
                continue;
            }
            // The event node first: the js node's correction takes the ranges read from it, else
            // those the kernel's mapping predicts.
            std::map<int, AbsInfo> axes = predictedAxes(codes, mapping);
            std::vector<const InputNodeFacts*> nodes;
            for (const InputNodeFacts& n : in.nodes) nodes.push_back(&n);
            std::stable_partition(nodes.begin(), nodes.end(), [](const InputNodeFacts* n) { return n->is("event"); });
            for (const InputNodeFacts* n : nodes) {
                std::string why;
                const auto open = stack.openToChange(*n, in, identity, why);
                if (open == nullptr) {
                    lines.push_back(n->path + ": " + why);
                    ok = false;
                } else if (!change) {
                    continue;
                } else if (n->is("event")) {
                    std::map<int, AbsInfo> read;
                    ok = fixEventNode(*open, n->path, codes, read, lines) && ok;
                    if (!read.empty()) axes = read;
                } else if (n->is("js")) {
                    ok = fixJsNode(*open, n->path, axes, lines) && ok;
                }
            }
        }
    }
    if (!anyNode) {
        lines.push_back("no input node of the pedal set " + usbIds(identity) + " was found");
        return false;
    }
    return ok;
}

std::string percent(double v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string hwdbFileName(std::uint32_t identity) { return installedName("61-zentrove", ".hwdb", identity); }

std::string hwdbEntry(std::uint32_t identity) {
    char match[64];
    // Only the set's ids, only with absolute axes: no buttons, no relative axes (e0,3: sync and
    // absolute events; "kr" then "a": no key and no relative code).
    std::snprintf(match, sizeof match, "input:b0003v%04Xp%04Xe*-e0,3,kra*", identity & 0xFFFF, identity >> 16);
    std::string out =
        "# The pedal set " + usbIds(identity) + " for games: a joystick, never an accelerometer (so that udev tags its\n"
        "# event node for the user at the seat), and no fuzz or flat from the kernel on its pedal axes,\n"
        "# which the set's own dead zones replace. Takes effect once udev's hwdb is compiled again\n"
        "# (`systemd-hwdb update`, with --usr where hwdb.bin is under /usr and not in /etc/udev) and a replug.\n"
        "id-input:modalias:" + std::string(match) + "\n"
        " ID_INPUT=1\n"
        " ID_INPUT_JOYSTICK=1\n"
        " ID_INPUT_ACCELEROMETER=\n"
        "\n"
        "evdev:" + std::string(match) + "\n";
    for (int code = 0; code <= kLastPedalCode; ++code) {
        char line[32];
        std::snprintf(line, sizeof line, " EVDEV_ABS_%02X=:::0:0\n", code);
        out += line;
    }
    return out;
}

}  // namespace zentrove

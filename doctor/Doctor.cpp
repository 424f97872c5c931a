#include "doctor/Doctor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "doctor/InputCaps.h"
#include "doctor/KernelMapping.h"
#include "platform/HidDevice.h"
#include "platform/Messages.h"

namespace zentrove {

using namespace input;

namespace {

// The axis codes a pedal may have: X to Rz, throttle, rudder, wheel, gas and brake.
constexpr int kLastPedalCode = ABS_BRAKE;

// Pads to at least four digits, the way file modes are written: 432 gives 0660.
std::string octal(std::uint32_t mode) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04o", mode);
    return buf;
}

// A property that is missing and one that is empty look the same to the callers.
std::string property(const std::map<std::string, std::string>& p, const std::string& name) {
    const auto it = p.find(name);
    return it == p.end() ? "" : it->second;
}

// udev writes its tags between colons, so the colons in the search keep a tag from matching part
// of a longer one: ":uaccess:" is found in ":seat:uaccess:". Either of the two properties is
// enough.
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
    // Without event types and absolute axes nothing can be judged, so the whole prediction
    // replaces them; the fields are not mixed from both sources.
    if (!parseCapabilityBits(in.ev, c.ev) || !parseCapabilityBits(in.abs, c.abs)) return mapping.caps;
    // Keys, relative axes and properties are not vital: where one does not parse it counts as
    // empty, and the bits a failed parse may have left are cleared.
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

// Returns the codes in ascending order, up to and including ABS_BRAKE. Hats and multi-touch axes
// have higher codes and are left out.
std::vector<int> pedalCodes(const InputCaps& caps) {
    std::vector<int> codes;
    for (int code = 0; code <= kLastPedalCode; ++code)
        if (caps.abs.test(static_cast<std::size_t>(code))) codes.push_back(code);
    return codes;
}

// The axes `codes` as the kernel's mapping predicts them.
std::map<int, AbsInfo> predictedAxes(const std::vector<int>& codes, const KernelMapping& mapping) {
    // A code the mapping does not know gets no entry, so the result can hold fewer axes than
    // codes. The current value is set to 0, as a descriptor cannot tell it.
    std::map<int, AbsInfo> axes;
    for (int code : codes)
        if (const MappedAxis* a = mapping.axis(code)) axes[code] = {0, a->minimum, a->maximum, a->fuzz, a->flat, 0};
    return axes;
}

PedalAxes pedalAxesOf(InputStack& stack, const InputNodeFacts* event, const InputCaps& caps, const KernelMapping& mapping) {
    PedalAxes p;
    p.codes = pedalCodes(caps);
    // The order of the tests matters: a missing event node is not dereferenced, and a device
    // without pedal axes is not read at all.
    if (event != nullptr && !p.codes.empty() && stack.readAbs(event->path, p.codes, p.axes, p.error)) {
        p.read = true;
        return p;
    }
    // Replaces whatever a failed read may have left in axes, so that ranges read and ranges
    // predicted are not mixed; read stays false to tell the caller which they are.
    p.axes = predictedAxes(p.codes, mapping);
    return p;
}

// The set's built-in ids, as the build gives them.
constexpr std::uint32_t kBuiltInIds =
    static_cast<std::uint32_t>(ZENTROVE_VENDOR_ID) | (static_cast<std::uint32_t>(ZENTROVE_PRODUCT_ID) << 16);

// What scripts/install and the package name a file for these ids: the stem alone for the
// built-in ids, else with the ids ("69-zentrove-1234-5678.rules").
std::string installedName(const char* stem, const char* extension, std::uint32_t identity) {
    // usbIds gives the vendor, a colon at index 4 and the product; a dash takes the colon's place
    // in the file name.
    std::string ids = usbIds(identity);
    ids[4] = '-';
    return std::string(stem) + (identity == kBuiltInIds ? "" : "-" + ids) + extension;
}

// The hwdb entry's installation, for the set with these ids; `update` compiles udev's hwdb.
std::string hwdbFix(std::uint32_t identity, const std::string& update) {
    const std::string device = identity == kBuiltInIds ? "" : " --device " + usbIds(identity);
    // TRANSLATORS: %1 is the command that installs the entry, %2 the one that compiles udev's hwdb, %3 the
    // script that runs both.
    return tr("install the hwdb entry: %1, then %2, and unplug and plug the set in again (%3 does the first two)",
              "zentrove doctor" + device + " --print-hwdb | sudo tee /etc/udev/hwdb.d/" + hwdbFileName(identity), update,
              "scripts/install" + device);
}

// `text` with %1 replaced by `value`, for a text tr() has looked up already.
std::string filled(const char* text, const std::string& value) { return fill(text, &value, 1); }

// What udev makes of the set, with the reason as %1: `byUdev` as udev gave it, else as its rules
// would judge the set.
const char* joystickText(bool byUdev) {
    // TRANSLATORS: %1 says why, e.g. "it has 2 joystick axes (...) and 0 joystick buttons".
    return byUdev ? tr("udev takes the set for a joystick: %1")
                  // TRANSLATORS: %1 says why, e.g. "it has 2 joystick axes (...) and 0 joystick buttons".
                  : tr("udev (as its rules would judge it) takes the set for a joystick: %1");
}
const char* accelerometerText(bool byUdev) {
    // TRANSLATORS: %1 says why, e.g. "it has X, Y and Z axes and no buttons, which udev takes for an accelerometer".
    return byUdev ? tr("udev takes the set for an accelerometer: %1")
                  // TRANSLATORS: %1 says why, e.g. "it has X, Y and Z axes and no buttons, which udev takes for an accelerometer".
                  : tr("udev (as its rules would judge it) takes the set for an accelerometer: %1");
}
// `otherKind`: what udev takes it for instead (UdevVerdict), if anything.
const char* noJoystickText(bool byUdev, const std::string& otherKind) {
    // TRANSLATORS: %1 says why, e.g. "it has 1 joystick axis (...) and 0 joystick buttons; udev wants two at least".
    if (otherKind.empty()) return byUdev ? tr("udev does not take the set for a joystick: %1")
                                         : tr("udev (as its rules would judge it) does not take the set for a joystick: %1");
    // TRANSLATORS: %1 says why, e.g. "its buttons and axes make it a tablet for udev".
    if (otherKind == "tablet")
        return byUdev ? tr("udev does not take the set for a joystick but for a tablet: %1")
                      : tr("udev (as its rules would judge it) does not take the set for a joystick but for a tablet: %1");
    if (otherKind == "touchpad")
        return byUdev ? tr("udev does not take the set for a joystick but for a touchpad: %1")
                      : tr("udev (as its rules would judge it) does not take the set for a joystick but for a touchpad: %1");
    if (otherKind == "touchscreen")
        return byUdev ? tr("udev does not take the set for a joystick but for a touchscreen: %1")
                      : tr("udev (as its rules would judge it) does not take the set for a joystick but for a touchscreen: %1");
    return byUdev ? tr("udev does not take the set for a joystick but for a mouse: %1")
                  : tr("udev (as its rules would judge it) does not take the set for a joystick but for a mouse: %1");
}

// Why udev took the set for what it did where a hwdb entry or rule decided, not its capabilities.
std::string overruled(const UdevVerdict& v) {
    // TRANSLATORS: %1 says what the set's capabilities would make of it, e.g. "it has X, Y and Z axes and no buttons, ...".
    if (v.accelerometer) return tr("a hwdb entry or rule says so (its capabilities alone would make it an accelerometer: %1)", v.why);
    if (v.joystick) return tr("a hwdb entry or rule says so (its capabilities alone would make it a joystick: %1)", v.why);
    if (v.otherKind == "tablet") return tr("a hwdb entry or rule says so (its capabilities alone would make it a tablet: %1)", v.why);
    if (v.otherKind == "touchpad") return tr("a hwdb entry or rule says so (its capabilities alone would make it a touchpad: %1)", v.why);
    if (v.otherKind == "touchscreen")
        return tr("a hwdb entry or rule says so (its capabilities alone would make it a touchscreen: %1)", v.why);
    if (v.otherKind == "mouse") return tr("a hwdb entry or rule says so (its capabilities alone would make it a mouse: %1)", v.why);
    return tr("a hwdb entry or rule says so (its capabilities alone would make it no joystick: %1)", v.why);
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
            // TRANSLATORS: %1 is the set's USB vendor and product ids, e.g. 1209:0001.
            add("set", Finding::Status::Fix, tr("no pedal set with the USB ids %1 is attached", usbIds(identity_)),
                tr("what the kernel and udev make of it shows only once it is plugged in"),
                // TRANSLATORS: the commands stay as they are.
                tr("plug it in and run zentrove doctor again; a set with other ids: zentrove doctor --device VID:PID (lsusb "
                   "shows them)"));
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
            hid.hidraw.empty()
                // TRANSLATORS: %1 is the set's USB ids (1209:0001), %2 its device in sysfs.
                ? tr("pedal set %1: %2", usbIds(identity_), hid.syspath)
                // TRANSLATORS: %1 is the set's USB ids (1209:0001), %2 its device in sysfs, %3 its hidraw node.
                : tr("pedal set %1: %2, %3", usbIds(identity_), hid.syspath, hid.hidraw));
        if (hid.descriptor.empty()) {
            add("mapping", Finding::Status::Note, tr("its report descriptor cannot be read; the kernel's mapping is not predicted"));
        } else if (!mapping.inputDevice) {
            // TRANSLATORS: %1 says why, e.g. "it has no application the kernel's input driver serves (...)".
            add("mapping", Finding::Status::Note, tr("the kernel makes no input device of this interface: %1", mapping.noDevice));
        } else if (mapping.axes.empty()) {
            add("mapping", Finding::Status::Note, tr("the kernel maps no axis"));
        } else {
            std::string axes;
            for (const MappedAxis& a : mapping.axes)
                // TRANSLATORS: one axis of the kernel's: %1 the HID usage (Simulation Brake (0x02:0xc5)), %2 the
                // event code it becomes (ABS_BRAKE), %3..%4 its range; fuzz and flat are the kernel's names of
                // its noise filter and dead band, %5 and %6 their values.
                axes += (axes.empty() ? "" : "; ") + tr("%1 to %2 %3..%4 fuzz %5 flat %6", usageName(a.usage), absName(a.code),
                                                        a.minimum, a.maximum, a.fuzz, a.flat);
            // TRANSLATORS: %1 lists the axes, each as "Simulation Brake (0x02:0xc5) to ABS_BRAKE 0..255 fuzz 0 flat 15".
            add("mapping", Finding::Status::Note, tr("the kernel maps %1", axes));
        }
        for (const DroppedUsage& d : mapping.dropped)
            // TRANSLATORS: %1 is the HID usage (Simulation Clutch (0x02:0xc6)), %2 why it is dropped.
            add("dropped", Finding::Status::Fix, tr("the kernel drops %1: %2", usageName(d.usage), d.why),
                tr("games that read input devices (SDL, Wine, Proton, Steam) do not see this pedal"),
                // TRANSLATORS: "wine" is the name of a finding of the doctor's, shown after it: keep it as it is.
                tr("only games given the set itself see it: Wine/Proton hidraw pass-through (see wine)"));

        if (hid.inputs.empty()) {
            if (mapping.inputDevice)
                add("nodes", Finding::Status::Fix, tr("no input device of the set was found, though the kernel should make one"),
                    tr("games see no pedals"), tr("unplug the set and plug it in again; check `dmesg` for the hid driver's messages"));
            return;
        }
        for (const InputDeviceFacts& in : hid.inputs) examineInput(in, mapping);
    }

    void examineInput(const InputDeviceFacts& in, const KernelMapping& mapping) {
        const InputNodeFacts* event = in.node("event");
        const InputNodeFacts* js = in.node("js");
        std::string nodes;
        if (event != nullptr && js != nullptr)
            // TRANSLATORS: %1 is the input device's name, %2 its place in sysfs, %3 and %4 its event and js nodes.
            nodes = tr("input device \"%1\" (%2): %3, %4", in.name, in.syspath, event->path, js->path);
        else if (event != nullptr)
            // TRANSLATORS: %1 is the input device's name, %2 its place in sysfs, %3 its event node.
            nodes = tr("input device \"%1\" (%2): %3, no js node", in.name, in.syspath, event->path);
        else if (js != nullptr)
            // TRANSLATORS: %1 is the input device's name, %2 its place in sysfs, %3 its js node.
            nodes = tr("input device \"%1\" (%2): no event node, %3", in.name, in.syspath, js->path);
        else
            // TRANSLATORS: %1 is the input device's name, %2 its place in sysfs.
            nodes = tr("input device \"%1\" (%2): no event node, no js node", in.name, in.syspath);
        add("nodes", event != nullptr ? Finding::Status::Ok : Finding::Status::Fix, nodes,
            event != nullptr ? "" : tr("games that read event nodes (SDL, Wine, Proton, Steam) see nothing"),
            event != nullptr ? "" : tr("unplug the set and plug it in again"));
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
        // Where udev's properties and what the capabilities alone make of the set disagree, a
        // hwdb entry or a rule decided: the capabilities' reason then is not udev's.
        std::string why = verdict.why;
        if (joystick != verdict.joystick || accelerometer != verdict.accelerometer) why = overruled(verdict);
        if (joystick && !accelerometer) {
            add("class", Finding::Status::Ok, filled(joystickText(byUdev), why));
        } else if (accelerometer) {
            hwdbHelps_ = true;
            add("class", Finding::Status::Fix, filled(accelerometerText(byUdev), why),
                tr("no game sees it as a controller, its event node gets no uaccess tag, and the desktop may even turn the screen "
                   "when a pedal moves"),
                hwdbFix(identity_, hwdbUpdate()));
        } else {
            hwdbHelps_ = true;
            add("class", Finding::Status::Fix, filled(noJoystickText(byUdev, verdict.otherKind), why),
                tr("without ID_INPUT_JOYSTICK the uaccess rule does not tag its event node, so SDL, Wine, Proton and Steam cannot "
                   "open it"),
                hwdbFix(identity_, hwdbUpdate()));
        }
    }

    void examineAccess(const InputNodeFacts& event, const InputNodeFacts* js) {
        // The node's owner, group and mode where they are known.
        std::string who;
        if (event.statted)
            // TRANSLATORS: a device node's owner and group (numbers), its mode (0660) and whether udev tagged it
            // "uaccess" (a name: keep it as it is).
            who = tagged(event, "uaccess") ? tr("owner %1, group %2, mode %3, tagged uaccess", event.uid, event.gid, octal(event.mode))
                                           : tr("owner %1, group %2, mode %3, no uaccess tag", event.uid, event.gid, octal(event.mode));
        if (event.accessError == 0) {
            if (stack_.userId() == 0)
                add("access", Finding::Status::Note,
                    who.empty()
                        // TRANSLATORS: %1 is a device node (/dev/input/event7).
                        ? tr("root can open %1; run zentrove doctor as your own user to see whether you can", event.path)
                        // TRANSLATORS: %1 is a device node (/dev/input/event7), %2 its owner, group and mode.
                        : tr("root can open %1 (%2); run zentrove doctor as your own user to see whether you can", event.path, who));
            else
                add("access", Finding::Status::Ok,
                    who.empty()
                        // TRANSLATORS: %1 is a device node (/dev/input/event7).
                        ? tr("you can open %1", event.path)
                        // TRANSLATORS: %1 is a device node (/dev/input/event7), %2 its owner, group and mode.
                        : tr("you can open %1 (%2)", event.path, who));
            return;
        }
        if (!tagged(event, "uaccess")) hwdbHelps_ = true;
        const std::string consequence =
            js != nullptr && js->accessError == 0
                // TRANSLATORS: %1 is the set's js node (/dev/input/js0); jstest is a program's name.
                ? tr("SDL, Wine, Proton and Steam cannot read the pedals, while %1 can be read: jstest works, games don't", js->path)
                : tr("SDL, Wine, Proton and Steam cannot read the pedals");
        const std::string fix = tagged(event, "uaccess")
                                    ? tr("the uaccess tag gives access to the user at the seat's active session: log in at the "
                                         "computer itself (a remote or su session gets none)")
                                    // TRANSLATORS: %1 tells how to install the hwdb entry: "install the hwdb entry: ...".
                                    : tr("%1; it makes udev tag the node for the user at the seat", hwdbFix(identity_, hwdbUpdate()));
        add("access", Finding::Status::Fix,
            who.empty()
                // TRANSLATORS: %1 is a device node (/dev/input/event7).
                ? tr("you cannot open %1", event.path)
                // TRANSLATORS: %1 is a device node (/dev/input/event7), %2 its owner, group and mode.
                : tr("you cannot open %1 (%2)", event.path, who),
            consequence, fix);
    }

    void examineDeadZones(const PedalAxes& pedals, const InputNodeFacts* event) {
        std::string found;
        bool any = false;
        for (const auto& [code, info] : pedals.axes) {
            if (info.fuzz == 0 && info.flat == 0) continue;
            any = true;
            const double width = static_cast<double>(info.maximum) - info.minimum;
            if (!found.empty()) found += "; ";
            // TRANSLATORS: an axis: %1 its event code (ABS_GAS), %2..%3 its range; fuzz and flat are the kernel's
            // names of its noise filter and dead band, %4 and %5 their values; %6 the dead band in percent.
            found += width > 0 ? tr("%1 %2..%3 fuzz %4 flat %5 (%6 % of the travel)", absName(code), info.minimum, info.maximum,
                                    info.fuzz, info.flat, percent(200.0 * info.flat / width))
                               // TRANSLATORS: an axis: %1 its event code (ABS_GAS), %2..%3 its range; fuzz and flat are the
                               // kernel's names of its noise filter and dead band, %4 and %5 their values.
                               : tr("%1 %2..%3 fuzz %4 flat %5", absName(code), info.minimum, info.maximum, info.fuzz, info.flat);
        }
        if (any) hwdbHelps_ = true;
        if (!any) {
            add("deadzone", Finding::Status::Ok,
                // TRANSLATORS: %1 is the set's event node (/dev/input/event7).
                pedals.read ? tr("no fuzz and no flat on the pedal axes (read from %1)", event->path)
                            : tr("no fuzz and no flat on the pedal axes (predicted from the report descriptor)"));
            return;
        }
        add("deadzone", Finding::Status::Fix,
            // TRANSLATORS: %1 lists the axes with fuzz or flat, %2 is the set's event node (/dev/input/event7).
            pedals.read ? tr("%1, read from %2", found, event->path)
                        // TRANSLATORS: %1 lists the axes with fuzz or flat.
                        : tr("%1, predicted from the report descriptor", found),
            tr("fuzz hides small pedal moves from every game; flat is a dead band around the middle of the travel for games "
               "that honour it (SDL only with SDL_LINUX_JOYSTICK_DEADZONES=1) and for joydev"),
            // TRANSLATORS: %1 tells how to install the hwdb entry: "install the hwdb entry: ...".
            tr("zentrove doctor --fix-session sets both to 0 until the set is unplugged; for good, %1", hwdbFix(identity_, hwdbUpdate())));
    }

    void examineJoydev(const InputCaps& caps, const InputNodeFacts* js, const PedalAxes& pedals) {
        if (js == nullptr) {
            add("js", Finding::Status::Note,
                joydevBinds(caps) ? tr("no js node; games read the event node")
                                  : tr("no js node: joydev binds only sets with an X, Z, wheel or throttle axis or joystick buttons; games "
                                       "read the event node"));
            return;
        }
        JsState state;
        int error = 0;
        if (!stack_.readJs(js->path, state, error)) {
            // TRANSLATORS: %1 is the set's js node (/dev/input/js0), %2 the system's reason.
            add("js", Finding::Status::Note, tr("the correction of %1 cannot be read (%2)", js->path, std::strerror(error)));
            return;
        }
        std::string found;
        for (std::size_t i = 0; i < state.axisCodes.size() && i < state.corrections.size(); ++i) {
            const auto axis = pedals.axes.find(state.axisCodes[i]);
            if (axis == pedals.axes.end()) continue;
            const int code = axis->first;
            const Band band = deadBand(state.corrections[i], axis->second.minimum, axis->second.maximum);
            if (band.empty()) continue;
            // TRANSLATORS: %1 is the axis' number at the js node, %2 its event code (ABS_GAS), %3-%4 the span in percent.
            found += (found.empty() ? "" : "; ") + tr("axis %1 (%2) reads %3-%4 % of the travel as the middle", i, absName(code),
                                                      percent(band.from), percent(band.to));
        }
        if (found.empty()) {
            // TRANSLATORS: %1 is the set's js node (/dev/input/js0).
            add("js", Finding::Status::Ok, tr("%1: no dead band on the pedal axes", js->path));
            return;
        }
        add("js", Finding::Status::Fix, js->path + ": " + found,
            tr("games that read js nodes see that stretch of a pedal's travel as standing still"),
            tr("zentrove doctor --fix-session after each plug (joydev takes its band when the set is plugged in, so the hwdb "
               "entry does not remove it)"));
    }

    // The udev rule that opens the set's hidraw node to the user at the seat, for these ids.
    void examineRule() {
        const std::string ids = usbIds(identity_);
        const std::string name = installedName("69-zentrove", ".rules", identity_);
        const std::string match = "ATTRS{idVendor}==\"" + ids.substr(0, 4) + "\", ATTRS{idProduct}==\"" + ids.substr(5) + "\"";
        for (const char* dir : {"/etc", "/usr/lib", "/lib"}) {
            const std::string path = std::string(dir) + "/udev/rules.d/" + name;
            if (const FileStamp f = stack_.file(places_.root + path); f.exists && f.text.find(match) != std::string::npos) {
                // TRANSLATORS: %1 is the udev rule's file.
                add("rule", Finding::Status::Ok, tr("%1 gives the user at the seat access to the set", path));
                return;
            }
        }
        // TRANSLATORS: %1 is the set's USB ids (1209:0001), %2 the rule's file name.
        add("rule", Finding::Status::Fix, tr("the udev rule for %1 (%2) is not installed", ids, name),
            tr("zentrove cannot open the set without root"),
            identity_ == kBuiltInIds ? tr("install the package, or scripts/install") : "scripts/install --device " + ids);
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
            const std::string ids = usbIds(identity_);
            add("hwdb", needed ? Finding::Status::Fix : Finding::Status::Note,
                // TRANSLATORS: %1 is the set's USB ids (1209:0001).
                needed  ? tr("the hwdb entry for %1 is not installed", ids)
                : known ? tr("the hwdb entry for %1 is not installed (nothing above needs it)", ids)
                        : tr("the hwdb entry for %1 is not installed (whether the set needs it shows once it is plugged in)", ids),
                "", needed || !known ? hwdbFix(identity_, hwdbUpdate()) : "");
        } else if (compiled < entry.modified) {
            // TRANSLATORS: %1 is the hwdb entry's file.
            add("hwdb", Finding::Status::Fix, tr("%1 is installed but not compiled into udev's hwdb", where),
                tr("udev does not apply it"),
                // TRANSLATORS: %1 is the command that compiles udev's hwdb.
                tr("%1, then unplug and plug the set in again", hwdbUpdate()));
        } else {
            // TRANSLATORS: %1 is the hwdb entry's file.
            add("hwdb", needed ? Finding::Status::Fix : Finding::Status::Ok, tr("%1 is installed and compiled into udev's hwdb", where),
                needed ? tr("the set was plugged in before it was") : "",
                needed ? tr("unplug the set and plug it in again") : "");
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
        const std::string launch = std::string(proton) + " %command%", value = "DWORD EnableHidraw = 1",
                          key = "HKLM\\System\\CurrentControlSet\\Services\\winebus";
        add("wine", Finding::Status::Note,
            // TRANSLATORS: %1 is what to put in a game's launch options, %2 a registry value and %3 its key;
            // "fuzz" and "flat" are the kernel's names of its noise filter and dead band.
            node.empty() ? tr("Wine and Proton read the set through SDL, with all of the above; to hand a game the set itself (every "
                              "pedal, none of the kernel's fuzz and flat): Proton: launch options %1; Wine: %2 under %3",
                              launch, value, key)
                         // TRANSLATORS: %1 is what to put in a game's launch options, %2 a registry value and %3 its key,
                         // %4 the set's hidraw node; "fuzz" and "flat" are the kernel's names of its noise filter and dead band.
                         : tr("Wine and Proton read the set through SDL, with all of the above; to hand a game the set itself (every "
                              "pedal, none of the kernel's fuzz and flat): Proton: launch options %1; Wine: %2 under %3; it needs "
                              "%4 open to you (the udev rule 69-zentrove.rules)",
                              launch, value, key, node));
    }

    InputStack& stack_;
    std::uint32_t identity_;
    DoctorPlaces places_;
    DoctorReport report_;
    bool hwdbHelps_ = false;  // a finding the hwdb entry fixes
};

}  // namespace

// Notes do not count, so a report in which something could not be read can still have nothing to
// fix.
bool DoctorReport::somethingToFix() const {
    return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.status == Finding::Status::Fix; });
}

DoctorReport examine(InputStack& stack, std::uint32_t identity, const DoctorPlaces& places) {
    return Examination(stack, identity, places).run();
}

// Builds the correction with which joydev maps minimum, middle and maximum to full left, centre
// and full right with no stretch in between that reads as centre.
JsCorrection bandlessCorrection(std::int32_t minimum, std::int32_t maximum) {
    JsCorrection c;
    c.type = 1;  // JS_CORR_BROKEN
    c.precision = 0;
    // Added in 64 bits, since the sum of two large limits can overflow 32. For 0..1023 the middle
    // is 511.
    const std::int32_t middle = static_cast<std::int32_t>((static_cast<std::int64_t>(maximum) + minimum) / 2);
    // These two are the lower and upper edge of the band; as the same value they leave no width
    // between them.
    c.coef[0] = c.coef[1] = middle;
    // Each half of the travel on its own scale, so that both ends reach full deflection.
    const std::int64_t below = static_cast<std::int64_t>(middle) - minimum, above = static_cast<std::int64_t>(maximum) - middle;
    // joydev multiplies the distance from the middle by this factor and shifts right by 14, so
    // 2^29 over the half's width ends at 2^15, full deflection. For 0..1023 the halves are 511 and
    // 512 wide and the factors 1050628 and 1048576. A half without width gets no factor, which
    // avoids dividing by zero.
    if (below > 0) c.coef[2] = static_cast<std::int32_t>((std::int64_t{1} << 29) / below);
    if (above > 0) c.coef[3] = static_cast<std::int32_t>((std::int64_t{1} << 29) / above);
    return c;
}

Band deadBand(const JsCorrection& c, std::int32_t minimum, std::int32_t maximum) {
    const double width = static_cast<double>(maximum) - minimum;
    // An empty band stands for a correction of another type, a range without width, and edges that
    // meet or cross, so callers need only one test.
    if (c.type != 1 || width <= 0 || c.coef[1] <= c.coef[0]) return {};
    // Range 0..65535 with edges 28672 and 36862 gives about 43.75 to 56.25 percent of the travel.
    return {100.0 * (c.coef[0] - minimum) / width, 100.0 * (c.coef[1] - minimum) / width};
}

namespace {

// An input device of the set that carries its pedals: not one that udev takes for a pointer or
// touch device (a set may have a touch surface under the same hid device), with pedal axes.
bool carriesPedals(const InputCaps& caps) {
    // Multi-touch axes and the direct-input property are tested besides udev's kind, so a touch
    // surface is kept out even if the classification gives it no other kind.
    return classifyLikeUdev(caps).otherKind.empty() && !caps.props.test(INPUT_PROP_DIRECT) &&
           !caps.abs.test(ABS_MT_SLOT) && !caps.abs.test(ABS_MT_POSITION_X);
}

// fuzz and flat 0 on the pedal axes `codes` of an opened event node; what it read in `axes`.
bool fixEventNode(InputStack::NodeToChange& node, const std::string& path, const std::vector<int>& codes,
                  std::map<int, AbsInfo>& axes, std::vector<std::string>& lines) {
    int error = 0;
    if (!node.readAbs(codes, axes, error)) {
        // TRANSLATORS: %1 is an event node (/dev/input/event7), %2 the system's reason.
        lines.push_back(tr("%1: its axes cannot be read (%2)", path, std::strerror(error)));
        axes.clear();
        return false;
    }
    bool ok = true;
    for (const auto& [code, info] : axes) {
        if (info.fuzz == 0 && info.flat == 0) continue;
        AbsInfo fixed = info;
        fixed.fuzz = fixed.flat = 0;
        if (node.writeAbs(code, fixed, error)) {
            // TRANSLATORS: %1 is an event node (/dev/input/event7), %2 an axis' event code (ABS_GAS); fuzz and flat
            // are the kernel's names of its noise filter and dead band, %3 and %4 their values.
            lines.push_back(tr("%1 %2: fuzz %3 and flat %4 set to 0", path, absName(code), info.fuzz, info.flat));
        } else {
            // TRANSLATORS: %1 is an event node (/dev/input/event7), %2 an axis' event code (ABS_GAS), %3 the system's reason.
            lines.push_back(tr("%1 %2: cannot be set (%3)", path, absName(code), std::strerror(error)));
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
        // TRANSLATORS: %1 is a js node (/dev/input/js0), %2 the system's reason.
        lines.push_back(tr("%1: its correction cannot be read (%2)", path, std::strerror(error)));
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
        // TRANSLATORS: %1 is a js node (/dev/input/js0), %2 the system's reason.
        lines.push_back(tr("%1: its correction cannot be set (%2)", path, std::strerror(error)));
        return false;
    }
    // TRANSLATORS: %1 is a js node (/dev/input/js0).
    lines.push_back(tr("%1: the pedal axes' correction has no dead band now", path));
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
                // TRANSLATORS: %1 is the input device's name, %2 its place in sysfs.
                lines.push_back(tr("input device \"%1\" (%2): no pedals; left as it is", in.name, in.syspath));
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
        // TRANSLATORS: %1 is the set's USB ids (1209:0001).
        lines.push_back(tr("no input node of the pedal set %1 was found", usbIds(identity)));
        return false;
    }
    return ok;
}

std::string percent(double v) {
    char buf[16];
    // Rounds to two decimals, then drops trailing zeros and a bare point: 12.50 becomes 12.5 and
    // 5.00 becomes 5. In 100.00 the trimming stops at the point, so the zeros before it stay.
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

// Both the installation advice and examineHwdb take the name from here, so they cannot drift
// apart.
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

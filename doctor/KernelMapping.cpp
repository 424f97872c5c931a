/*
 * Predicts which event codes the kernel's generic input driver would give a HID device, from the
 * bytes of its report descriptor. predictKernelMapping works in two passes. The first reads the
 * descriptor item by item, holding the parser's state (globals, pending usages, open collections),
 * and records a Field for each input item that has usages. The second sends each usage of the
 * fields that carry data through mapUsage and claims the resulting codes in the capability sets.
 * The order of the fields matters there, because an earlier usage can take a code that a later one
 * then loses.
 */
#include "doctor/KernelMapping.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/Messages.h"
#include "platform/ReportDescriptor.h"

namespace zentrove {

using namespace input;

namespace {

// Usages are written page << 16 | id, so 0x00010004 is id 0x04 of page 0x01.
constexpr std::uint32_t kJoystick = 0x00010004, kGamePad = 0x00010005, kMouse = 0x00010002, kPointer = 0x00010001,
                        kSystemControl = 0x00010080;
constexpr std::size_t kMaxUsages = 12288;  // the HID core's HID_MAX_USAGES

// An application the input driver looks at: Generic Desktop up to Multi-axis, digitizers,
// system and consumer controls.
bool isInputApplication(std::uint32_t usage) {
    return (usage >= 0x00010000 && usage <= 0x00010008) || (usage >= 0x000D0001 && usage <= 0x000D00FF) ||
           usage == kSystemControl || usage == 0x000C0001 || usage == 0x0001000C;
}

// What global items set. It outlives the main items, unlike the usages, and a push or pop saves or
// restores it whole.
struct Globals {
    std::uint32_t usagePage = 0;
    // Kept as items rather than numbers: whether the maximum is read as signed depends on the
    // minimum, and the two may come in either order.
    HidItem logicalMinimum, logicalMaximum;
    std::uint32_t reportSize = 0, reportCount = 0;
    std::uint32_t reportId = 0;
};

// One input item with usages, together with the globals as they stood when it was read, so that
// the second pass needs no parser state.
struct Field {
    std::uint32_t flags = 0;
    std::uint32_t reportId = 0, bit = 0;  // where its first value lies in the report's data
    std::uint32_t application = 0;
    std::int32_t minimum = 0, maximum = 0;
    std::uint32_t reportSize = 0, reportCount = 0;
    // At least reportCount entries, since the last usage is repeated to fill the count; a
    // descriptor may also list more than that.
    std::vector<std::uint32_t> usages;
};

// Abs gives way when its code is already taken, while AbsClear takes the code over, so that a
// later X replaces an earlier one. Hat stands for two axes, its code and the next.
enum class Kind { None, Abs, AbsClear, Rel, Key, KeyClear, Hat };
struct Target {
    Kind kind = Kind::None;
    int code = 0;
    // Untranslated: the text goes through tr() when the drop is recorded. Null drops the usage
    // silently.
    const char* dropReason = nullptr;  // for Kind::None of a page games care for
};

// Decides from the usage, the field's flags and size, and its application alone. Whether the code
// is still free is checked by predictKernelMapping.
Target mapUsage(const Field& f, std::uint32_t usage) {
    const std::uint32_t page = usage >> 16, id = usage & 0xFFFF;
    const bool relative = (f.flags & 0x04) != 0;
    // The fallback goes by the value's shape. Size is tested first, so a one-bit value becomes a
    // key even in a relative field.
    auto unknown = [&]() -> Target {
        if (f.reportSize == 1) return {Kind::Key, BTN_MISC};
        if (relative) return {Kind::Rel, REL_MISC};
        return {Kind::Abs, ABS_MISC};
    };
    switch (page) {
        case 0x00: return {};
        case 0x01:
            if (id >= 0x80 && id <= 0x8F) return {Kind::KeyClear, KEY_POWER};
            // Has to come after the 0x80 to 0x8F test, or a System Control collection would lose
            // its keys along with its axes.
            if (f.application == kSystemControl) return {Kind::None, 0, trNoop("System Control collections give no axes")};
            // All four directions ask for the same pair of hat axes. In a variable field the first
            // one sets the pair up and the others find it taken.
            if (id >= 0x90 && id <= 0x93) return {Kind::Hat, ABS_HAT0X};
            switch (id) {
                case 0x30: case 0x31: case 0x32: case 0x33: case 0x34: case 0x35:
                    // The low four bits of the id are the event code: 0x30 gives 0, which is ABS_X
                    // or REL_X, and 0x35 gives 5, ABS_RZ.
                    return relative ? Target{Kind::Rel, static_cast<int>(id & 0xF)} : Target{Kind::AbsClear, static_cast<int>(id & 0xF)};
                case 0x38: return relative ? Target{Kind::Rel, REL_WHEEL_HI_RES} : Target{Kind::Abs, ABS_WHEEL};
                case 0x36: case 0x37:
                    // 0x36 gives 6, ABS_THROTTLE, and 0x37 gives 7, ABS_RUDDER. The Simulation
                    // page asks for the same two codes with 0xBB and 0xBA, so whichever usage
                    // comes first keeps the axis.
                    return relative ? Target{Kind::Rel, static_cast<int>(id & 0xF)} : Target{Kind::Abs, static_cast<int>(id & 0xF)};
                case 0x39: return {Kind::Hat, ABS_HAT0X};
                case 0x3D: return {Kind::KeyClear, BTN_START};
                case 0x3E: return {Kind::KeyClear, BTN_SELECT};
                default: return unknown();
            }
        case 0x02:
            switch (id) {
                case 0xBA: return {Kind::Abs, ABS_RUDDER};
                case 0xBB: return {Kind::Abs, ABS_THROTTLE};
                case 0xC4: return {Kind::Abs, ABS_GAS};
                case 0xC5: return {Kind::Abs, ABS_BRAKE};
                case 0xC8: return {Kind::Abs, ABS_WHEEL};
                // The clutch, 0xC6, ends up here, so it is reported as dropped instead of
                // vanishing silently.
                default: return {Kind::None, 0, trNoop("the kernel maps no axis for this Simulation usage")};
            }
        case 0x07: case 0x0C: return {Kind::KeyClear, KEY_UNKNOWN};
        case 0x08: case 0x06: return {};
        case 0x09: {
            // Button ids count from 1 and n from 0. Id 0 wraps to 0xFFFF, one of the cases for
            // which the caller checks the code against the size of the key table.
            const int n = static_cast<int>((id - 1) & 0xFFFF);
            switch (f.application) {
                case kMouse: case kPointer: return {Kind::Key, BTN_MOUSE + n};
                // The first sixteen buttons fill the joystick block and the rest go on in another:
                // id 17 has n = 16 and gives BTN_TRIGGER_HAPPY1 itself.
                case kJoystick: return {Kind::Key, n <= 0xF ? BTN_JOYSTICK + n : BTN_TRIGGER_HAPPY1 + n - 0x10};
                case kGamePad: return {Kind::Key, n <= 0xF ? BTN_GAMEPAD + n : BTN_TRIGGER_HAPPY1 + n - 0x10};
                default: return {Kind::Key, BTN_MISC + n};
            }
        }
        case 0x0F: return id == 0xA4 ? Target{Kind::KeyClear, 0x13f} : Target{};
        // Vendor pages the driver leaves alone.
        case 0xFF00: case 0x00FF: case 0xFFBC: case 0xFF09: case 0xFF43: case 0xFF7F: case 0xFF01: return {};
        default: return unknown();
    }
}

}  // namespace

// The pointer leads into axes, so it holds only as long as this mapping lives and its vector is
// unchanged. Null means that no usage got the code.
const MappedAxis* KernelMapping::axis(int code) const {
    for (const MappedAxis& a : axes)
        if (a.code == code) return &a;
    return nullptr;
}

std::string usageName(std::uint32_t usage) {
    const std::uint32_t page = usage >> 16, id = usage & 0xFFFF;
    const char* name = nullptr;
    if (page == 0x01) {
        static const char* const kDesktop[] = {"X", "Y", "Z", "Rx", "Ry", "Rz", "Slider", "Dial", "Wheel", "Hat switch"};
        // The table starts at id 0x30, so this check also guards the index: 0x39 takes entry 9,
        // the last.
        if (id >= 0x30 && id <= 0x39) name = kDesktop[id - 0x30];
    } else if (page == 0x02) {
        switch (id) {
            case 0xBA: name = "Rudder"; break;
            case 0xBB: name = "Throttle"; break;
            case 0xC4: name = "Accelerator"; break;
            case 0xC5: name = "Brake"; break;
            case 0xC6: name = "Clutch"; break;
            case 0xC8: name = "Steering"; break;
            default: break;
        }
    }
    char buf[96];
    // Only pages 0x01 and 0x02 ever set a name, so two page names are enough here.
    if (name != nullptr)
        std::snprintf(buf, sizeof buf, "%s %s (0x%02x:0x%02x)", page == 1 ? "Generic Desktop" : "Simulation", name,
                      static_cast<unsigned>(page), static_cast<unsigned>(id));
    else
        std::snprintf(buf, sizeof buf, "page 0x%04x usage 0x%04x", static_cast<unsigned>(page), static_cast<unsigned>(id));
    return buf;
}

// Whenever inputDevice comes back false, noDevice says why. If the second pass was reached,
// dropped can be filled as well.
KernelMapping predictKernelMapping(std::span<const std::uint8_t> d) {
    KernelMapping out;
    Globals g;
    std::vector<Globals> stack;
    std::vector<std::uint32_t> usages;
    std::uint32_t usageMinimum = 0;
    std::vector<std::pair<int, std::uint32_t>> collections;  // type, usage
    bool anyInputApplication = false;
    std::vector<Field> fields;
    std::map<std::uint32_t, std::uint32_t> inputBits;  // the input bits so far, by report id

    // `why`: the whole sentence, "the kernel refuses its report descriptor (...)".
    auto refuse = [&](const char* why) {
        out = KernelMapping{};
        out.noDevice = why;
        return out;
    };

    std::size_t pos = 0;
    HidItem item;
    while (true) {
        const ItemStep step = nextHidItem(d, pos, item);
        if (step == ItemStep::Malformed) return refuse(tr("the kernel refuses its report descriptor (a malformed item)"));
        if (step == ItemStep::End) break;
        if (item.type == 0) {
            if (item.tag == 0xA) {  // collection
                // A collection is named by the first usage pending before it. Without one it gets
                // 0, which is no input application.
                const std::uint32_t u = usages.empty() ? 0 : usages.front();
                collections.emplace_back(static_cast<int>(item.value & 0xFF), u);
                // Type 0 is a physical collection and type 1 an application. Either one counts, at
                // any depth.
                if ((item.value == 0 || item.value == 1) && isInputApplication(u)) anyInputApplication = true;
            } else if (item.tag == 0xC) {
                if (collections.empty()) return refuse(tr("the kernel refuses its report descriptor (an end without a collection)"));
                collections.pop_back();
            } else if (item.tag == 0x8) {  // input
                Field f;
                f.flags = item.value;
                // The innermost application names the field, and physical collections in between
                // are passed over: a button in a physical Pointer collection inside a Joystick
                // application still counts as a joystick's.
                for (auto it = collections.rbegin(); it != collections.rend(); ++it)
                    if (it->first == 1) {
                        f.application = it->second;
                        break;
                    }
                f.minimum = g.logicalMinimum.signedValue();
                // The maximum is signed only beside a negative minimum. With a minimum of 0, a
                // one-byte 0xFF means 255 and not -1.
                f.maximum = f.minimum < 0 ? g.logicalMaximum.signedValue() : static_cast<std::int32_t>(g.logicalMaximum.value);
                f.reportSize = g.reportSize;
                f.reportCount = g.reportCount;
                f.reportId = g.reportId;
                // Padding counts too: it moves the fields behind it.
                std::uint32_t& bits = inputBits[g.reportId];
                // Offsets run separately for each report id: after two 8-bit values, the next
                // field of the same report starts at bit 16.
                f.bit = bits;
                // The limits on size and count below keep this product at 256 * 12288 = 3145728 or
                // less.
                bits += g.reportSize * g.reportCount;
                if (!usages.empty()) {  // a field without usages is padding
                    // Beside a minimum of 0 or more the comparison must be unsigned: a four-byte
                    // maximum of 0xFFFFFFFF is stored as -1 but is still above the minimum.
                    const bool invalid = f.minimum < 0 ? f.maximum < f.minimum
                                                       : static_cast<std::uint32_t>(f.maximum) < static_cast<std::uint32_t>(f.minimum);
                    if (invalid) return refuse(tr("the kernel refuses its report descriptor (a logical maximum below the minimum)"));
                    // When there are fewer usages than values, the last one covers the rest: X and
                    // Y with a count of 4 become X, Y, Y, Y.
                    f.usages = usages;
                    while (f.usages.size() < f.reportCount) f.usages.push_back(usages.back());
                    fields.push_back(std::move(f));
                }
            }
            // Every main item uses up the pending usages, collections included. Otherwise the
            // usage that names a collection would also become the first usage of the field inside
            // it.
            usages.clear();
        } else if (item.type == 1) {
            switch (item.tag) {
                case 0x0: g.usagePage = item.value; break;
                case 0x1: g.logicalMinimum = item; break;
                case 0x2: g.logicalMaximum = item; break;
                case 0x8: g.reportId = item.value; break;
                case 0x7:
                    if (item.value > 256) return refuse(tr("the kernel refuses its report descriptor (a report size over 256 bits)"));
                    g.reportSize = item.value;
                    break;
                case 0x9:
                    if (item.value > kMaxUsages) return refuse(tr("the kernel refuses its report descriptor (a report count over 12288)"));
                    g.reportCount = item.value;
                    break;
                case 0xA: stack.push_back(g); break;
                case 0xB:
                    if (stack.empty()) return refuse(tr("the kernel refuses its report descriptor (a pop without a push)"));
                    // Brings back all globals together, the report id included, so later fields
                    // count towards the restored report again.
                    g = stack.back();
                    stack.pop_back();
                    break;
                default: break;
            }
        } else if (item.type == 2) {
            // A four-byte usage carries its page in the upper half, and a shorter one gets the
            // current page: 0x30 under page 0x01 becomes 0x00010030.
            const std::uint32_t u = item.size == 4 ? item.value : (g.usagePage << 16) | (item.value & 0xFFFF);
            if (item.tag == 0x0) {
                usages.push_back(u);
            } else if (item.tag == 0x1) {
                usageMinimum = u;
            } else if (item.tag == 0x2) {
                // Both ends are included: 0x00090001 to 0x00090003 adds three usages. A maximum
                // below the minimum adds none.
                for (std::uint32_t n = usageMinimum; n <= u; ++n) {
                    // Tested for each usage, so that a huge range stops at the limit instead of
                    // filling the memory.
                    if (usages.size() >= kMaxUsages) return refuse(tr("the kernel refuses its report descriptor (more than 12288 usages)"));
                    usages.push_back(n);
                    // Every n is <= 0xFFFFFFFF, so without this ++n would wrap to 0 and the range
                    // would start over.
                    if (n == 0xFFFFFFFF) break;
                }
            }
        }
    }
    if (!collections.empty()) return refuse(tr("the kernel refuses its report descriptor (an unclosed collection)"));
    if (!anyInputApplication) {
        out.noDevice = tr("it has no application the kernel's input driver serves (joystick, game pad, multi-axis, ...)");
        return out;
    }

    InputCaps& caps = out.caps;
    // Keyed by code: a later AbsClear replaces the entry, and the axes come out in the order of
    // their codes.
    std::map<int, MappedAxis> axes;
    for (const Field& f : fields) {
        if ((f.flags & 0x01) != 0 || f.reportCount < 1) continue;  // constant: padding
        const bool variable = (f.flags & 0x02) != 0;
        // Runs over all usages, even those beyond reportCount. These still claim codes, but an
        // axis among them gets no place in the report.
        for (std::size_t element = 0; element < f.usages.size(); ++element) {
            const std::uint32_t usage = f.usages[element];
            const Target t = mapUsage(f, usage);
            switch (t.kind) {
                case Kind::None:
                    // A usage repeated to fill the count would otherwise be listed once for each
                    // value.
                    if (t.dropReason != nullptr &&
                        std::none_of(out.dropped.begin(), out.dropped.end(), [&](const DroppedUsage& x) { return x.usage == usage; }))
                        out.dropped.push_back({usage, tr(t.dropReason)});
                    break;
                case Kind::Abs: case Kind::AbsClear: {
                    if (t.kind == Kind::Abs && caps.abs.test(static_cast<std::size_t>(t.code))) {
                        if (variable)
                            // TRANSLATORS: %1 is an input event code, e.g. ABS_GAS.
                            out.dropped.push_back({usage, tr("its axis code %1 is taken by an earlier usage", absName(t.code))});
                        break;
                    }
                    caps.ev.set(EV_ABS);
                    caps.abs.set(static_cast<std::size_t>(t.code));
                    MappedAxis a{t.code, usage, f.minimum, f.maximum, 0, 0, f.reportId, 0, f.reportSize};
                    // An array's values name usages; only a variable's element lies at a place.
                    if (variable && element < f.reportCount) a.bit = f.bit + static_cast<std::uint32_t>(element) * f.reportSize;
                    else a.bits = 0;
                    if (f.application == kJoystick || f.application == kGamePad) {
                        // The driver's int arithmetic: the range's width, shifted.
                        const auto width = static_cast<std::int32_t>(static_cast<std::uint32_t>(f.maximum) - static_cast<std::uint32_t>(f.minimum));
                        // A range of 0 to 255 gives fuzz 0 and flat 15; 0 to 65535 gives 255 and
                        // 4095. Axes of other applications keep 0 for both.
                        a.fuzz = width >> 8;
                        a.flat = width >> 4;
                    }
                    axes[t.code] = a;
                    break;
                }
                case Kind::Hat:
                    if (caps.abs.test(static_cast<std::size_t>(t.code)) && variable) break;
                    caps.ev.set(EV_ABS);
                    for (int code : {t.code, t.code + 1}) {
                        caps.abs.set(static_cast<std::size_t>(code));
                        // The range is that of one hat axis, not the field's, because a single hat
                        // value drives both. No place is given, so bits stays 0.
                        axes[code] = MappedAxis{code, usage, -1, 1, 0, 0};
                    }
                    break;
                case Kind::Rel:
                    if (caps.rel.test(static_cast<std::size_t>(t.code)) && variable) break;
                    caps.ev.set(EV_REL);
                    caps.rel.set(static_cast<std::size_t>(t.code));
                    if (t.code == REL_WHEEL_HI_RES) caps.rel.set(REL_WHEEL);
                    break;
                case Kind::Key: case Kind::KeyClear:
                    // Button codes are computed from the id and can run past the table, so this
                    // must come before test() and set().
                    if (t.code < 0 || t.code >= static_cast<int>(caps.key.size())) break;
                    if (t.kind == Kind::Key && caps.key.test(static_cast<std::size_t>(t.code)) && variable) break;
                    caps.ev.set(EV_KEY);
                    caps.ev.set(EV_MSC);
                    caps.key.set(static_cast<std::size_t>(t.code));
                    break;
            }
        }
    }
    for (const auto& [code, a] : axes) out.axes.push_back(a);
    // Asked before EV_SYN is set, or a descriptor that maps nothing would count as an input
    // device.
    out.inputDevice = caps.ev.any();
    if (out.inputDevice) caps.ev.set(0);  // EV_SYN
    else out.noDevice = tr("no usage of its input reports is one the kernel's input driver maps");
    return out;
}

}  // namespace zentrove

#pragma once
// What the system's input stack made of a HID device (Linux): its hid device in sysfs with the
// report descriptor, the input devices the kernel built on it with their capabilities, their
// event and joystick nodes with owner, mode and udev's properties, and the ioctls that read and
// set an axis' fuzz and flat (evdev) and the joystick correction (joydev). On Windows there is
// none of it: games see the set through Windows' own HID stack.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrove {

struct InputNodeFacts {
    std::string path;  // /dev/input/event5
    std::uint64_t devnum = 0;  // its device number as udev listed it
    std::uint32_t mode = 0, uid = 0, gid = 0;
    bool statted = false;
    std::map<std::string, std::string> properties;  // udev's: ID_INPUT_JOYSTICK, TAGS, ...
    int accessError = 0;  // 0 when this process may open it for reading

    // Whether its name starts with `kind`: "event", "js".
    bool is(std::string_view kind) const {
        const auto slash = path.rfind('/');
        return std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1).starts_with(kind);
    }
};

struct InputDeviceFacts {
    std::string syspath, name, modalias;
    // The capability bitmaps as sysfs gives them (capabilities/ev, abs, key, rel; properties).
    std::string ev, abs, key, rel, props;
    std::map<std::string, std::string> properties;  // udev's, of the input device
    std::vector<InputNodeFacts> nodes;              // event and js nodes

    // Its first node of `kind`, or null.
    const InputNodeFacts* node(std::string_view kind) const {
        for (const InputNodeFacts& n : nodes)
            if (n.is(kind)) return &n;
        return nullptr;
    }
};

struct HidFacts {
    std::string syspath;
    std::string hidraw;  // its /dev/hidrawN, if any
    std::vector<std::uint8_t> descriptor;
    std::vector<InputDeviceFacts> inputs;
};

struct FileStamp {
    bool exists = false;
    std::int64_t modified = 0;  // nanoseconds since the epoch
    std::string text;           // its first 64 KiB
};

struct AbsInfo {
    std::int32_t value = 0, minimum = 0, maximum = 0, fuzz = 0, flat = 0, resolution = 0;
    bool operator==(const AbsInfo&) const = default;
};

// joydev's correction of one axis (struct js_corr).
struct JsCorrection {
    std::array<std::int32_t, 8> coef{};
    std::int16_t precision = 0;
    std::uint16_t type = 0;  // 0 none, 1 broken line
    bool operator==(const JsCorrection&) const = default;
};
struct JsState {
    std::vector<std::uint8_t> axisCodes;  // the ABS code of each js axis
    std::vector<JsCorrection> corrections;
};

class InputStack {
public:
    virtual ~InputStack() = default;
    // Every hid device with these USB ids (vendor low, product high), with what hangs below it.
    virtual std::vector<HidFacts> find(std::uint32_t identity) = 0;
    virtual std::uint32_t userId() = 0;
    virtual FileStamp file(const std::string& path) = 0;
    // The ioctls that read, each through an open of the node for reading; false and errno in
    // `error` when they fail. The axes `codes` of an event node; the correction of a js node.
    virtual bool readAbs(const std::string& node, const std::vector<int>& codes, std::map<int, AbsInfo>& infos, int& error) = 0;
    virtual bool readJs(const std::string& node, JsState& state, int& error) = 0;

    // A node opened to change it: one descriptor, opened for writing (evdev and joydev do not
    // check the open mode of what changes a device), that every read and write goes through.
    class NodeToChange {
    public:
        virtual ~NodeToChange() = default;
        virtual bool readAbs(const std::vector<int>& codes, std::map<int, AbsInfo>& infos, int& error) = 0;
        virtual bool writeAbs(int code, const AbsInfo& info, int& error) = 0;
        virtual bool readJs(JsState& state, int& error) = 0;
        virtual bool writeJs(const JsState& state, int& error) = 0;
    };
    // `node` of the input device `device` (as find() listed them) opened for reading and writing,
    // once checked to be that node still: the same device number, and for an event node the
    // input device's USB ids `identity`, for a js node its name. Null and why when not.
    virtual std::unique_ptr<NodeToChange> openToChange(const InputNodeFacts& node, const InputDeviceFacts& device,
                                                       std::uint32_t identity, std::string& why) = 0;
};

// The system's; null where there is no such stack.
std::unique_ptr<InputStack> makeSystemInputStack();

}  // namespace zentrove

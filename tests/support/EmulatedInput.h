#pragma once
// Emulated input devices for the doctor's tests: in an EmulatedHidraw test bed, an input device
// (capabilities/*, id/*, modalias, name) below a hid device or on its own, with an event node
// (udev's properties, owner and mode, EVIOCGABS/EVIOCSABS answered from its axes) and, where
// joydev would bind, a js node (JSIOCGAXES, JSIOCGAXMAP, JSIOCGCORR, JSIOCSCORR with joydev's
// correction at connect). Writes are recorded.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "doctor/InputCaps.h"
#include "platform/InputStack.h"
#include "support/EmulatedHidraw.h"

namespace zentrove::test {

// What a piece of a test run in a child process gave: a status and its text.
struct ChildOutcome {
    int status = -1;  // -1: the child failed
    std::string out;
};
// Runs `f` in a child process as a user without privileges (nobody's uid and gid where the test
// runs as root).
ChildOutcome asNobody(const std::function<ChildOutcome()>& f);

class EmulatedInput {
public:
    struct Setup {
        std::string name = "Emulated pedal set";
        std::uint16_t vendor = 0x1209, product = 0x0001;
        InputCaps caps;
        std::map<int, AbsInfo> axes;  // by code
        std::map<std::string, std::string> udev;  // the event node's udev properties (ID_INPUT_*, TAGS)
        std::uint32_t eventMode = 0660, eventGroup = 0;
        bool js = false;
        std::uint32_t jsMode = 0664;
    };

    // Below `hid` (a hid device of the bed), or on its own when it is null.
    EmulatedInput(EmulatedHidraw& bed, const EmulatedHidraw::Node* hid, const Setup& setup, int number);
    ~EmulatedInput();
    EmulatedInput(const EmulatedInput&) = delete;
    EmulatedInput& operator=(const EmulatedInput&) = delete;

    const std::string& syspath() const { return syspath_; }
    const std::string& eventNode() const { return event_; }
    const std::string& jsNode() const { return js_; }
    std::string eventSyspath() const { return syspath_ + "/event" + std::to_string(number_); }

    struct AbsWrite {
        int code;
        AbsInfo info;
    };
    std::vector<AbsWrite> absWrites() const;
    std::vector<std::vector<JsCorrection>> jsWrites() const;
    AbsInfo axis(int code) const;
    // A pedal moved: the axis' value as EVIOCGABS gives it from now on.
    void setValue(int code, std::int32_t value);

    // For umockdev's callback: answers an ioctl on one of the nodes.
    struct Node;
    bool serve(Node& node, UMockdevIoctlClient* client);

private:
    EmulatedHidraw& bed_;
    Setup setup_;
    int number_;
    std::string syspath_, event_, js_;
    mutable std::mutex mutex_;
    std::vector<AbsWrite> absWrites_;
    std::vector<std::vector<JsCorrection>> jsWrites_;
    std::vector<JsCorrection> corrections_;
    std::vector<std::uint8_t> jsAxes_;
    std::vector<Node*> nodes_;
};

}  // namespace zentrove::test

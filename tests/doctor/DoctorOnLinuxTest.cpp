// The doctor over the real Linux input stack code (libudev, stat, access, evdev and joydev
// ioctls) against emulated devices, and its classifier against udev's own input_id builtin.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Doctor.h"
#include "doctor/InputCaps.h"
#include "doctor/GamesRead.h"
#include "support/EmulatedInput.h"
#include "support/Joydev.h"

namespace zentrove {
namespace {

using namespace input;
using test::EmulatedHidraw;
using test::EmulatedInput;

constexpr std::uint32_t kSet = 0x0001'1209;

class DoctorOnLinux : public ::testing::Test {
protected:
    void SetUp() override {
        if (!EmulatedHidraw::available()) GTEST_SKIP() << "needs umockdev's preload (ctest -L hidraw)";
        bed = std::make_unique<EmulatedHidraw>();
        root = std::filesystem::temp_directory_path() / ("zentrove-doctor-" + std::to_string(getpid()));
        std::filesystem::create_directories(root);
    }
    void TearDown() override {
        inputs.clear();
        bed.reset();
        if (!root.empty()) std::filesystem::remove_all(root);
    }

    // The set's hid device with `inputReport` (an input report's main items) in a joystick
    // application, beside the vendor reports it is tuned through, and its input device.
    EmulatedInput& addSet(std::initializer_list<std::uint8_t> inputReport, const EmulatedInput::Setup& setup) {
        std::vector<std::uint8_t> descriptor = {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0x85, 0x01};
        descriptor.insert(descriptor.end(), inputReport);
        descriptor.insert(descriptor.end(), {0x06, 0x00, 0xFF, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x85, 0xF2, 0x95, 0x3F,
                                             0x09, 0x03, 0xB1, 0x02, 0xC0});
        EmulatedHidraw::NodeSetup node;
        node.vendor = 0x1209;
        node.product = 0x0001;
        node.number = 3;
        node.descriptor = descriptor;
        setHid = &bed->add(node);
        inputs.push_back(std::make_unique<EmulatedInput>(*bed, setHid, setup, 7));
        return *inputs.back();
    }

    struct Outcome {
        int status;
        std::string out;
    };
    Outcome doctor(std::vector<std::string> args) {
        args.insert(args.begin(), "doctor");
        std::ostringstream out;
        const auto stack = makeSystemInputStack();
        const int status = runDoctor(parseCommandLine(args), kSet, {stack.get()}, out, out, {root.string()});
        return {status, out.str()};
    }

    // The doctor as a user without privileges runs it (nobody's uid and gid).
    Outcome doctorAsNobody(std::vector<std::string> args) {
        const test::ChildOutcome r = test::asNobody([&] {
            const Outcome o = doctor(args);
            return test::ChildOutcome{o.status, o.out};
        });
        return {r.status, r.out};
    }

    std::unique_ptr<EmulatedHidraw> bed;
    EmulatedHidraw::Node* setHid = nullptr;
    std::vector<std::unique_ptr<EmulatedInput>> inputs;
    std::filesystem::path root;
};

// X, Y and Z of 16 bits: what cheap pedal sets often report.
constexpr std::initializer_list<std::uint8_t> kXyz = {0x09, 0x30, 0x09, 0x31, 0x09, 0x32, 0x15, 0x00, 0x27, 0xFF, 0xFF, 0x00, 0x00,
                                                      0x75, 0x10, 0x95, 0x03, 0x81, 0x02};

EmulatedInput::Setup xyzSet(int fuzz, int flat) {
    EmulatedInput::Setup s;
    s.caps.ev.set(0).set(EV_ABS);
    for (int code : {ABS_X, ABS_Y, ABS_Z}) {
        s.caps.abs.set(static_cast<std::size_t>(code));
        s.axes[code] = {100, 0, 65535, fuzz, flat, 0};
    }
    s.js = true;
    return s;
}

std::string line(const std::string& out, const std::string& start) {
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        if (l.rfind(start, 0) == 0) return l;
    return "";
}

// udev, without a hwdb entry, took the set for an accelerometer; its event node is root's alone,
// its js node readable: the findings, as a user without privileges gets them.
TEST_F(DoctorOnLinux, AnAccelerometerTaggedSetTheUserCannotOpen) {
    EmulatedInput::Setup s = xyzSet(255, 4095);
    s.udev = {{"ID_INPUT", "1"}, {"ID_INPUT_ACCELEROMETER", "1"}};
    addSet(kXyz, s);
    const auto [status, out] = doctorAsNobody({});
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(line(out, "ok   set: pedal set 1209:0001: /sys/devices/").find(", /dev/hidraw3"), std::string::npos) << out;
    EXPECT_NE(line(out, "note  mapping: ")
                  .find("Generic Desktop X (0x01:0x30) to ABS_X 0..65535 fuzz 255 flat 4095; Generic Desktop Y"),
              std::string::npos)
        << out;
    EXPECT_NE(line(out, "ok   nodes: ").find("/dev/input/event7, /dev/input/js7"), std::string::npos) << out;
    EXPECT_NE(line(out, "fix  class: udev takes the set for an accelerometer: it has X, Y and Z axes and no buttons").find("Fix: install the hwdb entry"),
              std::string::npos)
        << out;
    const std::string access = line(out, "fix  access: you cannot open /dev/input/event7 (owner 0, group 0, mode 0660, no uaccess tag)");
    EXPECT_NE(access.find("while /dev/input/js7 can be read: jstest works, games don't"), std::string::npos) << out;
    EXPECT_NE(access.find("it makes udev tag the node for the user at the seat"), std::string::npos) << out;
    // The event node cannot be opened: fuzz and flat are the prediction.
    EXPECT_NE(line(out, "fix  deadzone: ABS_X 0..65535 fuzz 255 flat 4095 (12.5 % of the travel)").find("predicted from the report descriptor"),
              std::string::npos)
        << out;
    EXPECT_NE(line(out, "fix  js: /dev/input/js7: axis 0 (ABS_X) reads 43.75-56.25 % of the travel as the middle"), "") << out;
    EXPECT_NE(line(out, "fix  hwdb: the hwdb entry for 1209:0001 is not installed"), "") << out;
    EXPECT_NE(line(out, "note  wine: ").find("PROTON_ENABLE_HIDRAW=0x1209/0x0001"), std::string::npos) << out;
}

// The per-plug fix: fuzz and flat 0 on the pedal axes only (not on ABS_MISC), the rest of each
// axis as it was, and joydev's correction without a band.
TEST_F(DoctorOnLinux, FixSessionReachesThePedalAxesOnly) {
    EmulatedInput::Setup s = xyzSet(255, 4095);
    s.caps.abs.set(ABS_MISC);
    s.axes[ABS_MISC] = {0, 0, 255, 3, 15, 0};
    s.axes[ABS_Y].resolution = 12;
    s.udev = {{"ID_INPUT", "1"}, {"ID_INPUT_JOYSTICK", "1"}, {"TAGS", ":seat:uaccess:"}};
    EmulatedInput& in = addSet(kXyz, s);
    const Outcome fix = doctor({"--fix-session"});
    EXPECT_EQ(fix.status, 0) << fix.out;
    EXPECT_NE(fix.out.find("/dev/input/event7 ABS_Z: fuzz 255 and flat 4095 set to 0"), std::string::npos) << fix.out;
    EXPECT_NE(fix.out.find("This lasts until the set is unplugged."), std::string::npos);
    const auto writes = in.absWrites();
    ASSERT_EQ(writes.size(), 3u);
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const AbsInfo before = s.axes[static_cast<int>(i)];
        EXPECT_EQ(writes[i].code, static_cast<int>(i));
        EXPECT_EQ(writes[i].info, (AbsInfo{before.value, before.minimum, before.maximum, 0, 0, before.resolution}));
    }
    EXPECT_EQ(in.axis(ABS_MISC).fuzz, 3);
    const auto js = in.jsWrites();
    ASSERT_EQ(js.size(), 1u);
    ASSERT_EQ(js[0].size(), 4u);  // X, Y, Z and ABS_MISC, in code order
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(js[0][i], bandlessCorrection(0, 65535));
    EXPECT_EQ(js[0][3].coef[0], 127 - 15);  // joydev's own, band and all
    EXPECT_EQ(js[0][3].coef[1], 127 + 15);
    // Afterwards the doctor finds neither.
    const Outcome after = doctor({});
    EXPECT_NE(line(after.out, "ok   deadzone: no fuzz and no flat on the pedal axes (read from /dev/input/event7)"), "") << after.out;
    EXPECT_NE(line(after.out, "ok   js: /dev/input/js7: no dead band on the pedal axes"), "") << after.out;
    // Done again, there is nothing left to change.
    EXPECT_EQ(doctor({"--fix-session"}).status, 0);
    EXPECT_EQ(in.absWrites().size(), 3u);
    EXPECT_EQ(in.jsWrites().size(), 1u);
}

// A user who may read the nodes but not write them (js nodes are 0664 by default) changes
// nothing: a device is changed only through a descriptor opened for writing. Each node says why.
TEST_F(DoctorOnLinux, FixSessionWritesOnlyThroughNodesOpenedForWriting) {
    EmulatedInput::Setup s = xyzSet(255, 4095);
    s.eventMode = 0664;
    EmulatedInput& in = addSet(kXyz, s);
    const auto [status, out] = doctorAsNobody({"--fix-session"});
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("zentrove: /dev/input/event7: cannot be opened for writing (Permission denied)"), std::string::npos) << out;
    EXPECT_NE(out.find("zentrove: /dev/input/js7: cannot be opened for writing (Permission denied)"), std::string::npos) << out;
    EXPECT_EQ(out.find("no input node"), std::string::npos) << out;
    EXPECT_TRUE(in.absWrites().empty());
    EXPECT_TRUE(in.jsWrites().empty());
    EXPECT_EQ(in.axis(ABS_X).fuzz, 255);
}

// What games read of each pedal, found by where its value lies in the report: the event node's
// value, the same through the band a game that honours the kernel's flat makes of it, and the
// js node's through joydev's correction; after the per-plug fix, no band; as a user who cannot
// open the event node, why not. A place no axis comes from is named.
TEST_F(DoctorOnLinux, WhatGamesReadOfEachPedal) {
    EmulatedInput::Setup s = xyzSet(255, 4095);
    s.axes[ABS_X].value = 3932;   // 6 %
    s.axes[ABS_Y].value = 30000;  // inside the flat around the middle
    s.axes[ABS_Z].value = 65535;
    s.udev = {{"ID_INPUT", "1"}, {"ID_INPUT_JOYSTICK", "1"}, {"TAGS", ":seat:uaccess:"}};
    EmulatedInput& in = addSet(kXyz, s);
    const std::vector<PedalField> pedals = {{0, 16, "clutch"}, {16, 16, "brake"}, {32, 16, "gas"}, {48, 16, "handbrake"}};
    const auto stack = makeSystemInputStack();
    auto read = [&] { return readPedalsAsGames(*stack, stack->find(kSet), kSet, pedals); };
    auto jsShare = [](int value, const JsCorrection& c) { return (test::joydevCorrect(value, c) + 32767) * 100.0 / 65534; };
    const JsCorrection plugged = test::joydevConnectCorrection(0, 65535, 255, 4095);

    GamesRead r = read();
    ASSERT_EQ(r.pedals.size(), 4u);
    const int values[] = {3932, 30000, 65535};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(pedals[i].name);
        EXPECT_EQ(r.pedals[i].axis, in.eventNode() + " " + absName(static_cast<int>(i)));
        EXPECT_NEAR(r.pedals[i].event, values[i] * 100.0 / 65535, 1e-9);
        EXPECT_NEAR(r.pedals[i].flat, jsShare(values[i], plugged), 1e-9);
        EXPECT_NEAR(r.pedals[i].js, jsShare(values[i], plugged), 1e-9);
    }
    EXPECT_NEAR(r.pedals[0].flat, 0, 1e-9);   // 6 % of the travel reads as released ...
    EXPECT_NEAR(r.pedals[1].flat, 50, 1e-9);  // ... and near the middle as the middle
    EXPECT_LT(r.pedals[3].event, 0);
    EXPECT_EQ(r.problems, std::vector<std::string>{"the kernel makes no axis of the handbrake's value: games that read input devices do not see it"});

    // A pedal moves: read again, the event node gives its new value.
    in.setValue(ABS_X, 65535);
    EXPECT_NEAR(read().pedals[0].event, 100, 1e-9);
    in.setValue(ABS_X, 3932);

    std::vector<std::string> lines;
    ASSERT_TRUE(fixSession(*stack, kSet, lines));
    r = read();
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(pedals[i].name);
        EXPECT_EQ(r.pedals[i].flat, r.pedals[i].event);
        EXPECT_NEAR(r.pedals[i].js, jsShare(values[i], bandlessCorrection(0, 65535)), 1e-9);
        EXPECT_NEAR(r.pedals[i].js, r.pedals[i].event, 0.01);
    }

    // The event node is root's (0660): a user cannot read it, and the js value follows from it.
    const test::ChildOutcome nobody = test::asNobody([&] {
        const GamesRead g = read();
        std::string out;
        for (const PedalAsGamesRead& p : g.pedals) out += std::to_string(p.event) + " " + std::to_string(p.js) + "\n";
        for (const std::string& p : g.problems) out += p + "\n";
        return test::ChildOutcome{0, out};
    });
    ASSERT_EQ(nobody.status, 0) << nobody.out;
    EXPECT_NE(nobody.out.find(in.eventNode() + " cannot be read (Permission denied)"), std::string::npos) << nobody.out;
    const std::string unknown = "-1.000000 -1.000000\n";
    EXPECT_EQ(nobody.out.substr(0, 3 * unknown.size()), unknown + unknown + unknown) << nobody.out;  // no value

    // Without the set's input device nothing is read, and that is said.
    EXPECT_EQ(readPedalsAsGames(*stack, {}, kSet, pedals).problems,
              std::vector<std::string>{"the kernel lists no pedal set with the USB ids 1209:0001"});
}

// Under the set's hid device, a touch surface (not pedals) and an input device whose node
// answers with other USB ids (not the set's) are left as they are; the pedals are fixed.
TEST_F(DoctorOnLinux, FixSessionChangesOnlyTheSetsPedalAxes) {
    EmulatedInput& pedals = addSet(kXyz, xyzSet(255, 4095));
    EmulatedInput::Setup touch;
    touch.name = "Emulated pedal set Touchscreen";
    touch.caps.ev.set(0).set(EV_KEY).set(EV_ABS);
    touch.caps.key.set(BTN_TOUCH);
    touch.caps.props.set(INPUT_PROP_DIRECT);
    for (int code : {ABS_X, ABS_Y}) {
        touch.caps.abs.set(static_cast<std::size_t>(code));
        touch.axes[code] = {0, 0, 4095, 8, 0, 0};
    }
    inputs.push_back(std::make_unique<EmulatedInput>(*bed, setHid, touch, 8));
    EmulatedInput& touchInput = *inputs.back();
    const Outcome fix = doctor({"--fix-session"});
    EXPECT_EQ(fix.status, 0) << fix.out;
    EXPECT_NE(fix.out.find("input device \"Emulated pedal set Touchscreen\""), std::string::npos) << fix.out;
    EXPECT_NE(fix.out.find("no pedals; left as it is"), std::string::npos) << fix.out;
    EXPECT_TRUE(touchInput.absWrites().empty());
    EXPECT_EQ(touchInput.axis(ABS_X).fuzz, 8);
    EXPECT_EQ(pedals.absWrites().size(), 3u);

    EmulatedInput::Setup foreign = xyzSet(255, 4095);
    foreign.vendor = 0x046D;
    foreign.js = false;
    inputs.push_back(std::make_unique<EmulatedInput>(*bed, setHid, foreign, 9));
    EmulatedInput& foreignInput = *inputs.back();
    const Outcome refused = doctor({"--fix-session"});
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_NE(refused.out.find("/dev/input/event9: is not the set's event node (its USB ids differ); left as it is"),
              std::string::npos)
        << refused.out;
    EXPECT_TRUE(foreignInput.absWrites().empty());
}

// Gas and brake, a joystick for udev with its uaccess tag, fuzz and flat 0 by the installed and
// compiled hwdb entry: nothing to fix.
TEST_F(DoctorOnLinux, AHealthySetHasNothingToFix) {
    EmulatedInput::Setup s;
    s.caps.ev.set(0).set(EV_ABS);
    for (int code : {ABS_GAS, ABS_BRAKE}) {
        s.caps.abs.set(static_cast<std::size_t>(code));
        s.axes[code] = {0, 0, 1023, 0, 0, 0};
    }
    s.udev = {{"ID_INPUT", "1"}, {"ID_INPUT_JOYSTICK", "1"}, {"TAGS", ":seat:uaccess:"}};
    addSet({0x05, 0x02, 0x09, 0xC4, 0x09, 0xC5, 0x15, 0x00, 0x26, 0xFF, 0x03, 0x75, 0x10, 0x95, 0x02, 0x81, 0x02}, s);
    std::filesystem::create_directories(root / "etc/udev/hwdb.d");
    std::ofstream(root / "etc/udev/hwdb.d/61-zentrove.hwdb") << hwdbEntry(kSet);
    std::ofstream(root / "etc/udev/hwdb.bin") << "compiled after the entry";
    const auto later = std::filesystem::last_write_time(root / "etc/udev/hwdb.d/61-zentrove.hwdb") + std::chrono::seconds(5);
    std::filesystem::last_write_time(root / "etc/udev/hwdb.bin", later);
    const Outcome r = doctor({});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(line(r.out, "ok   class: udev takes the set for a joystick: it has 2 joystick axes"), "") << r.out;
    EXPECT_NE(line(r.out, "ok   hwdb: /etc/udev/hwdb.d/61-zentrove.hwdb is installed and compiled"), "") << r.out;
    EXPECT_NE(line(r.out, "note  js: no js node: joydev binds only"), "") << r.out;
    // The entry installed but newer than the compiled hwdb: to be compiled.
    std::filesystem::last_write_time(root / "etc/udev/hwdb.bin", later - std::chrono::seconds(60));
    EXPECT_EQ(doctor({}).status, 1);
}

// The classifier against udev's input_id builtin run on the same emulated input device.
TEST_F(DoctorOnLinux, TheClassifierAgreesWithUdevsBuiltin) {
    if (std::system("command -v udevadm >/dev/null 2>&1") != 0) GTEST_SKIP() << "udevadm is not installed";
    struct Case {
        const char* name;
        std::vector<int> abs, keys;
        const char* expected;  // as measured with udev 252: joystick, accelerometer or nothing
    };
    const Case cases[] = {
        {"X Y Z", {ABS_X, ABS_Y, ABS_Z}, {}, "accelerometer"},
        {"X Y Z + 1 button", {ABS_X, ABS_Y, ABS_Z}, {BTN_JOYSTICK}, "nothing"},
        {"X Y Z + 2 buttons", {ABS_X, ABS_Y, ABS_Z}, {BTN_JOYSTICK, BTN_JOYSTICK + 1}, "joystick"},
        {"X Y", {ABS_X, ABS_Y}, {}, "nothing"},
        {"Rx Ry Rz", {ABS_RX, ABS_RY, ABS_RZ}, {}, "joystick"},
        {"gas brake", {ABS_GAS, ABS_BRAKE}, {}, "joystick"},
        {"gas", {ABS_GAS}, {}, "nothing"},
        {"X Y Z gas brake", {ABS_X, ABS_Y, ABS_Z, ABS_GAS, ABS_BRAKE}, {}, "accelerometer"},
        {"X throttle rudder", {ABS_X, ABS_THROTTLE, ABS_RUDDER}, {}, "joystick"},
        {"X Y + left button", {ABS_X, ABS_Y}, {0x110}, "nothing"},
        {"one button", {}, {BTN_JOYSTICK}, "nothing"},
        {"Rz + gamepad button", {ABS_RZ}, {BTN_GAMEPAD}, "joystick"},
    };
    int number = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedInput::Setup s;
        s.caps.ev.set(0);
        if (!c.abs.empty()) s.caps.ev.set(EV_ABS);
        if (!c.keys.empty()) s.caps.ev.set(EV_KEY);
        for (int a : c.abs) s.caps.abs.set(static_cast<std::size_t>(a));
        for (int k : c.keys) s.caps.key.set(static_cast<std::size_t>(k));
        EmulatedInput in(*bed, nullptr, s, number++);
        std::string out;
        if (FILE* p = popen(("udevadm test-builtin input_id " + in.eventSyspath() + " 2>/dev/null").c_str(), "r")) {
            char buf[512];
            while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
            pclose(p);
        }
        ASSERT_NE(out.find("ID_INPUT=1"), std::string::npos) << out;
        const bool joystick = out.find("ID_INPUT_JOYSTICK=1") != std::string::npos;
        const bool accelerometer = out.find("ID_INPUT_ACCELEROMETER=1") != std::string::npos;
        const UdevVerdict v = classifyLikeUdev(s.caps);
        EXPECT_EQ(v.joystick, joystick) << v.why;
        EXPECT_EQ(v.accelerometer, accelerometer) << v.why;
        EXPECT_EQ(v.otherKind == "mouse", out.find("ID_INPUT_MOUSE=1") != std::string::npos);
        const std::string measured = joystick ? "joystick" : accelerometer ? "accelerometer" : "nothing";
        EXPECT_EQ(measured, c.expected);
    }
}

}  // namespace
}  // namespace zentrove

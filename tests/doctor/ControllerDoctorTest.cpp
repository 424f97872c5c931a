// The doctor where games find controllers through DirectInput: its judgement over a stand-in for
// the HID stack's list and the game-controller API, through the command's exit status and JSON.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/Doctor.h"
#include "doctor/ControllerDoctor.h"

namespace zentrove {
namespace {

// The product id sits in the upper 16 bits and the vendor id in the lower 16, so 0x00011209 is the
// set that the doctor prints as 1209:0001.
constexpr std::uint32_t kSet = 0x0001'1209;
constexpr std::uint32_t kOther = 0xC283'046D;

class FakeHid final : public HidBackend {
public:
    std::vector<HidDeviceInfo> devices;
    std::vector<HidDeviceInfo> enumerate() override { return devices; }
    // No device can be opened here, not even in the cases that expect access to be "ok", so the
    // verdict on access has to come from the accessError of the enumerated entries.
    std::shared_ptr<HidDevice> open(const std::string&) override { return nullptr; }
};

class FakeControllers final : public GameControllerApi {
public:
    std::vector<GameControllerFacts> controllers;
    std::string error;
    std::map<std::uint32_t, std::vector<ControllerValue>> values;  // by ids
    // The list is handed over even when the call fails; a non-empty error alone decides the
    // result.
    bool list(std::vector<GameControllerFacts>& out, std::string& why) override {
        out = controllers;
        why = error;
        return error.empty();
    }
    // An identity missing from the map fails with a reason, while one mapped to an empty vector
    // succeeds with no values. AxesAsGamesReadThemNow relies on that difference.
    bool read(std::uint32_t identity, std::vector<ControllerValue>& out, std::string& why) override {
        const auto it = values.find(identity);
        if (it == values.end()) {
            why = "DirectInput does not list the set among the game controllers";
            return false;
        }
        out = it->second;
        return true;
    }
};

// Dead zone and saturation count in ten-thousandths of the range: 550 is reported as 5.5 % and
// 9500 as 95 %. The defaults, 0 and 10000, therefore cut nothing off at either end. The logical
// range differs from the range games read, so that a finding has to show both.
ControllerAxis pedal(const char* name, std::uint32_t deadZone = 0, std::uint32_t saturation = 10000) {
    ControllerAxis a;
    a.name = name;
    a.usagePage = 1;
    a.logicalMinimum = 0;
    a.logicalMaximum = 1023;
    a.maximum = 65535;
    a.deadZone = deadZone;
    a.saturation = saturation;
    a.logicalRangeRead = a.rangeRead = true;
    return a;
}

GameControllerFacts setAsListed(std::vector<ControllerAxis> axes) {
    return {kSet, "Pedals", "joystick", std::move(axes), ""};
}

struct Outcome {
    int status;
    std::map<std::string, std::string> statusByTopic;  // the last finding of each topic
    std::string text;
};

Outcome doctor(FakeHid& hid, FakeControllers& controllers, bool json = true) {
    std::ostringstream out, err;
    std::vector<std::string> args = {"doctor"};
    if (json) args.push_back("--json");
    // The order of the members matters: a braced list is evaluated left to right, so runDoctor has
    // filled both streams before their text is taken. The null first entry leaves the doctor
    // without a Linux input stack, only the two fakes.
    Outcome o{runDoctor(parseCommandLine(args), kSet, {nullptr, &hid, &controllers}, out, err), {}, out.str() + err.str()};
    // Output is parsed only for a status other than 2. The JSON flag must then agree with the exit
    // status: true for 1, false for 0.
    if (json && o.status != 2) {
        const auto j = nlohmann::json::parse(out.str());
        EXPECT_EQ(j["somethingToFix"], o.status == 1);
        for (const auto& f : j["findings"]) o.statusByTopic[f["topic"]] = f["status"];
    }
    return o;
}

TEST(ControllerDoctor, WhatGamesSeeThroughDirectInput) {
    const HidDeviceInfo setInterface{kSet, "\\\\?\\hid#vid_1209&pid_0001&mi_00#1", "Pedals", 0};
    const HidDeviceInfo foreign{kOther, "\\\\?\\hid#vid_046d&pid_c283#1", "Stick", 0};
    // The other make's stick carries a 20 % dead zone on purpose: the case with DirectInput's
    // defaults lists it beside the set and still expects "ok" for deadzone, so only the set's own
    // axes may count.
    const GameControllerFacts foreignListed{kOther, "Stick", "joystick", {pedal("X Axis", 2000)}, ""};
    struct Case {
        const char* name;
        std::vector<HidDeviceInfo> attached;
        std::vector<GameControllerFacts> listed;
        std::string apiError;
        int status;
        // Only the topics named here are compared; a case may produce further findings without
        // failing.
        std::map<std::string, std::string> expected;
        const char* saying;
    };
    // Copies of the free interface that differ only in the access error, so EBUSY (held by another
    // program) and EACCES (denied) must lead to different advice.
    HidDeviceInfo held = setInterface;
    held.accessError = EBUSY;
    HidDeviceInfo denied = setInterface;
    denied.accessError = EACCES;
    GameControllerFacts unopenable = setAsListed({});
    unopenable.openError = "error 0x80004005";
    const Case cases[] = {
        {"no set, another make's controller", {foreign}, {foreignListed}, "", 1, {{"set", "fix"}}, "no pedal set with the USB ids 1209:0001"},
        {"listed with DirectInput's defaults", {foreign, setInterface}, {foreignListed, setAsListed({pedal("X Axis"), pedal("Y Axis"), pedal("Z Axis")})}, "", 0,
         {{"set", "ok"}, {"access", "ok"}, {"controller", "ok"}, {"axes", "note"}, {"deadzone", "ok"}},
         "X Axis 0..1023, read as 0..65535; Y Axis"},
        {"held without sharing, so not listed", {held}, {}, "", 1, {{"set", "ok"}, {"access", "fix"}, {"controller", "fix"}},
         "close the program that holds the set"},
        {"access denied", {denied}, {setAsListed({pedal("X Axis")})}, "", 1, {{"access", "fix"}, {"controller", "ok"}}, "Windows denies access"},
        {"not listed though free", {setInterface}, {}, "", 1, {{"access", "ok"}, {"controller", "fix"}}, "joy.cpl"},
        {"listed but cannot be opened", {setInterface}, {unopenable}, "", 1, {{"controller", "fix"}}, "cannot open it (error 0x80004005)"},
        {"no axes", {setInterface}, {setAsListed({})}, "", 1, {{"controller", "ok"}, {"axes", "fix"}}, "no axis"},
        {"a dead zone by default", {setInterface}, {setAsListed({pedal("X Axis"), pedal("Z Axis", 550, 9500)})}, "", 1,
         {{"deadzone", "fix"}}, "Z Axis: dead zone 5.5 %, saturation 95 %"},
        {"the API cannot be used", {setInterface}, {}, "DirectInput cannot be started (error 0x80004005)", 0,
         {{"set", "ok"}, {"controller", "note"}}, "what games see is not known"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHid hid;
        hid.devices = c.attached;
        FakeControllers controllers;
        controllers.controllers = c.listed;
        controllers.error = c.apiError;
        const Outcome o = doctor(hid, controllers);
        EXPECT_EQ(o.status, c.status);
        // A topic without a finding compares as an empty string, which fails with the topic's name
        // instead of throwing from at().
        for (const auto& [topic, status] : c.expected) EXPECT_EQ(o.statusByTopic.count(topic) ? o.statusByTopic.at(topic) : "", status) << topic;
        EXPECT_NE(o.text.find(c.saying), std::string::npos) << o.text;
        // The text form judges alike.
        EXPECT_EQ(doctor(hid, controllers, false).status, c.status);
    }
}

// What games read now: each axis' share of its range, values outside it at its ends, an axis
// without a range at 0; a set the API cannot read says why.
TEST(ControllerDoctor, AxesAsGamesReadThemNow) {
    FakeControllers controllers;
    controllers.values[kSet] = {{"X Axis", 3932, 0, 65535}, {"Y Axis", -5, 0, 65535}, {"Z Axis", 70000, 0, 65535}, {"Slider", 0, -100, 100},
                                {"Dial", 1, 1, 1}};
    std::string problem;
    const std::vector<AxisAsGamesRead> axes = axesAsGamesRead(controllers, kSet, problem);
    ASSERT_EQ(axes.size(), 5u);
    // 3932 of 65535 is 5.9998 %, hence the tolerance. -5 and 70000 are clamped to 0 and 100, 0
    // lies halfway between -100 and 100, and the dial's equal ends would otherwise mean dividing
    // by zero.
    const double expected[] = {6.0, 0, 100, 50, 0};
    for (std::size_t i = 0; i < axes.size(); ++i) EXPECT_NEAR(axes[i].percent, expected[i], 0.001) << axes[i].name;
    EXPECT_EQ(axes[2].name, "Z Axis");
    EXPECT_TRUE(problem.empty());
    // Each pedal from the axis the report carries at its place.
    controllers.values[kSet][0].bit = 56;
    controllers.values[kSet][0].bits = 16;
    controllers.values[kSet][2].bit = 72;
    controllers.values[kSet][2].bits = 16;
    // Offset and width must both match. Clutch finds the Z axis at bit 72 and gas the X axis at
    // 56; no axis starts at 88, and "half" starts at 56 but is 8 bits wide instead of 16. The
    // results follow the order of this list, not that of the axes.
    const std::vector<PedalField> pedals = {{72, 16, "clutch"}, {88, 16, "brake"}, {56, 16, "gas"}, {56, 8, "half"}};
    const std::vector<double> shares = pedalsFromAxes(axesAsGamesRead(controllers, kSet, problem), pedals);
    ASSERT_EQ(shares.size(), 4u);
    EXPECT_NEAR(shares[0], 100, 0.001);
    // -1 marks a pedal without an axis, which a share of 0 could not tell from a pedal at the
    // start of its range.
    EXPECT_EQ(shares[1], -1);
    EXPECT_NEAR(shares[2], 6.0, 0.001);
    EXPECT_EQ(shares[3], -1);
    EXPECT_TRUE(axesAsGamesRead(controllers, 0x0002'1209, problem).empty());
    EXPECT_NE(problem.find("does not list the set"), std::string::npos);
    // Now the read itself succeeds but yields nothing, so axesAsGamesRead has to supply the reason
    // itself, replacing the one left in problem by the call before.
    controllers.values[0x0002'1209] = {};
    EXPECT_TRUE(axesAsGamesRead(controllers, 0x0002'1209, problem).empty());
    EXPECT_EQ(problem, "DirectInput gives the set no axis");
}

TEST(ControllerDoctor, NoSessionFixWhereGamesReadTheSetItself) {
    FakeHid hid;
    FakeControllers controllers;
    std::ostringstream out, err;
    // The refusal needs no device: both fakes are empty, and the reason goes to the error stream
    // with status 1. Printing the hwdb entry still succeeds with the same empty fakes.
    EXPECT_EQ(runDoctor(parseCommandLine({"doctor", "--fix-session"}), kSet, {nullptr, &hid, &controllers}, out, err), 1);
    EXPECT_NE(err.str().find("a dead zone is each game's own setting"), std::string::npos);
    EXPECT_EQ(runDoctor(parseCommandLine({"doctor", "--print-hwdb"}), kSet, {nullptr, &hid, &controllers}, out, err), 0);
}

}  // namespace
}  // namespace zentrove

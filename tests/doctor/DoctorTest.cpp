// The doctor's judgement over a fake input stack, joydev's arithmetic, and the hwdb entry
// compiled by udev's own tool.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/Doctor.h"
#include "doctor/InputCaps.h"
#include "support/Joydev.h"

namespace zentrove {
namespace {

constexpr std::uint32_t kSet = 0x0001'1209;

using test::joydevConnectCorrection;
using test::joydevCorrect;

TEST(Joydev, TheKernelsBandAndTheBandlessCorrection) {
    const Band band = deadBand(joydevConnectCorrection(0, 65535, 255, 4095), 0, 65535);
    EXPECT_NEAR(band.from, 43.75, 0.01);
    EXPECT_NEAR(band.to, 56.25, 0.01);
    EXPECT_EQ(joydevCorrect(31000, joydevConnectCorrection(0, 65535, 255, 4095)), 0);  // inside the band: the middle
    for (auto [minimum, maximum] : {std::pair{0, 1023}, std::pair{0, 65535}, std::pair{-32768, 32767}, std::pair{-127, 127}}) {
        SCOPED_TRACE(std::to_string(minimum) + ".." + std::to_string(maximum));
        const JsCorrection c = bandlessCorrection(minimum, maximum);
        EXPECT_TRUE(deadBand(c, minimum, maximum).empty());
        EXPECT_LE(joydevCorrect(minimum, c), -32500);
        EXPECT_GE(joydevCorrect(maximum, c), 32500);
        // Every step of the travel moves the output: no stretch reads as standing still.
        int previous = joydevCorrect(minimum, c);
        const int step = std::max(1, (maximum - minimum) / 512);
        for (int v = minimum + step; v <= maximum; v += step) {
            const int out = joydevCorrect(v, c);
            EXPECT_GT(out, previous) << v;
            previous = out;
        }
    }
}

TEST(InputCaps, SysfsBitmapsBothWays) {
    std::bitset<0x300> keys;
    ASSERT_TRUE(parseCapabilityBits("7f00000000 0 0 0 0", keys));
    EXPECT_EQ(keys.count(), 7u);
    EXPECT_TRUE(keys.test(input::BTN_JOYSTICK));
    EXPECT_TRUE(keys.test(input::BTN_JOYSTICK + 6));
    EXPECT_EQ(formatCapabilityBits(keys), "7f00000000 0 0 0 0");
    std::bitset<0x40> abs;
    ASSERT_TRUE(parseCapabilityBits("600\n", abs));
    EXPECT_EQ(abs.to_ullong(), 0x600u);
    EXPECT_EQ(formatCapabilityBits(std::bitset<0x40>{}), "0");
    for (const char* bad : {"", "xyz", "12 zz", "11111111111111111"}) EXPECT_FALSE(parseCapabilityBits(bad, abs)) << bad;
}

// A set with gas and brake on its event node, joystick by udev, no js node; what varies is the
// hwdb entry's state.
class FakeStack final : public InputStack {
public:
    std::vector<HidFacts> sets;
    std::map<std::string, FileStamp> files;
    AbsInfo abs{0, 0, 1023, 0, 0, 0};

    std::vector<HidFacts> find(std::uint32_t identity) override { return identity == kSet ? sets : std::vector<HidFacts>{}; }
    std::uint32_t userId() override { return 1000; }
    FileStamp file(const std::string& path) override { return files.count(path) ? files[path] : FileStamp{}; }
    bool readAbs(const std::string&, const std::vector<int>& codes, std::map<int, AbsInfo>& infos, int&) override {
        for (int code : codes) infos[code] = abs;
        return true;
    }
    bool readJs(const std::string&, JsState&, int& error) override {
        error = ENOENT;
        return false;
    }
    std::unique_ptr<NodeToChange> openToChange(const InputNodeFacts&, const InputDeviceFacts&, std::uint32_t,
                                               std::string& why) override {
        why = "cannot be opened for writing (Permission denied)";
        return nullptr;
    }

    void addHealthySet() {
        HidFacts h;
        h.syspath = "/sys/devices/usb1/1-1:1.0/0003:1209:0001.0001";
        h.hidraw = "/dev/hidraw3";
        h.descriptor = {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0x05, 0x02, 0x09, 0xC4, 0x09, 0xC5, 0x15, 0x00, 0x26, 0xFF, 0x03,
                        0x75, 0x10, 0x95, 0x02, 0x81, 0x02, 0xC0};
        InputDeviceFacts in;
        in.syspath = h.syspath + "/input/input7";
        in.name = "Pedals\x1b[2J";  // a device's name may carry a terminal's escape sequence
        in.ev = "9";
        in.abs = "600";
        in.key = in.rel = in.props = "0";
        InputNodeFacts event;
        event.path = "/dev/input/event7";
        event.properties = {{"ID_INPUT", "1"}, {"ID_INPUT_JOYSTICK", "1"}, {"TAGS", ":seat:uaccess:"}};
        in.nodes.push_back(event);
        h.inputs.push_back(in);
        sets.push_back(h);
    }
};

struct Outcome {
    int status;
    std::string out, err;
};

Outcome doctor(FakeStack& stack, std::vector<std::string> args) {
    args.insert(args.begin(), "doctor");
    std::ostringstream out, err;
    const int status = runDoctor(parseCommandLine(args), kSet, {&stack}, out, err);
    return {status, out.str(), err.str()};
}

const Finding* topic(const DoctorReport& r, const std::string& name) {
    for (const Finding& f : r.findings)
        if (f.topic == name) return &f;
    return nullptr;
}

TEST(Doctor, TheHwdbEntrysStates) {
    FakeStack stack;
    stack.addHealthySet();
    const std::string entry = hwdbEntry(kSet);
    // Not installed, and nothing needs it.
    DoctorReport r = examine(stack, kSet);
    EXPECT_EQ(topic(r, "hwdb")->status, Finding::Status::Note);
    EXPECT_FALSE(r.somethingToFix());
    // Fuzz and flat on the axes: now it is needed.
    stack.abs = {0, 0, 1023, 3, 63, 0};
    r = examine(stack, kSet);
    EXPECT_EQ(topic(r, "deadzone")->status, Finding::Status::Fix);
    EXPECT_NE(topic(r, "deadzone")->text.find("ABS_GAS 0..1023 fuzz 3 flat 63 (12.32 % of the travel)"), std::string::npos)
        << topic(r, "deadzone")->text;
    EXPECT_EQ(topic(r, "hwdb")->status, Finding::Status::Fix);
    // Installed after udev's hwdb was compiled: not in effect.
    stack.files["/etc/udev/hwdb.d/61-zentrove.hwdb"] = {true, 2000, entry};
    stack.files["/usr/lib/udev/hwdb.bin"] = {true, 1000, ""};
    r = examine(stack, kSet);
    EXPECT_NE(topic(r, "hwdb")->text.find("not compiled"), std::string::npos);
    EXPECT_EQ(topic(r, "hwdb")->status, Finding::Status::Fix);
    // Compiled, and the set replugged since: udev gave the axes fuzz and flat 0.
    stack.files["/etc/udev/hwdb.bin"] = {true, 3000, ""};
    stack.abs = {0, 0, 1023, 0, 0, 0};
    r = examine(stack, kSet);
    EXPECT_EQ(topic(r, "hwdb")->status, Finding::Status::Ok);
    EXPECT_FALSE(r.somethingToFix());
    // udev reads the first compiled hwdb it finds: a stale one in /etc hides a newer one in /usr.
    stack.files["/etc/udev/hwdb.bin"] = {true, 1500, ""};
    stack.files["/usr/lib/udev/hwdb.bin"] = {true, 3000, ""};
    EXPECT_NE(topic(examine(stack, kSet), "hwdb")->text.find("not compiled"), std::string::npos);
    stack.files["/etc/udev/hwdb.bin"] = {true, 3000, ""};
    // An entry for other ids is not this set's.
    stack.files.erase("/etc/udev/hwdb.d/61-zentrove.hwdb");
    stack.files["/usr/lib/udev/hwdb.d/61-zentrove.hwdb"] = {true, 2000, hwdbEntry(0x0002'1209)};
    EXPECT_NE(topic(examine(stack, kSet), "hwdb")->text.find("not installed"), std::string::npos);
}

// The advice compiles the hwdb that udev reads here: a plain update writes /etc/udev/hwdb.bin,
// which would hide the distribution's own under /usr from then on.
TEST(Doctor, TheHwdbUpdateAdvisedIsTheOneThisSystemUses) {
    const struct {
        std::vector<const char*> compiled;
        const char* update;
    } cases[] = {
        {{"/usr/lib/udev/hwdb.bin"}, "sudo systemd-hwdb update --usr"},
        {{"/lib/udev/hwdb.bin"}, "sudo systemd-hwdb update --usr"},
        {{"/etc/udev/hwdb.bin"}, "sudo systemd-hwdb update"},
        {{"/etc/udev/hwdb.bin", "/usr/lib/udev/hwdb.bin"}, "sudo systemd-hwdb update"},
    };
    for (const auto& c : cases) {
        FakeStack stack;
        stack.addHealthySet();
        stack.abs = {0, 0, 1023, 3, 63, 0};  // fuzz and flat: the entry is needed
        for (const char* bin : c.compiled) stack.files[bin] = {true, 1000, ""};
        const std::string update = std::string(", then ") + c.update + ", ";
        const std::string why = c.compiled.front();
        EXPECT_NE(topic(examine(stack, kSet), "hwdb")->fix.find(update), std::string::npos) << why;
        EXPECT_NE(topic(examine(stack, kSet), "deadzone")->fix.find(update), std::string::npos) << why;
        // Installed after the last compilation.
        stack.files["/etc/udev/hwdb.d/61-zentrove.hwdb"] = {true, 2000, hwdbEntry(kSet)};
        EXPECT_EQ(topic(examine(stack, kSet), "hwdb")->fix, std::string(c.update) + ", then unplug and plug the set in again")
            << why;
    }
}

// Without the set, the doctor tells what is installed for these ids, and names the files and
// commands of these ids (for ids other than the built-in ones: --device and their own names).
TEST(Doctor, WithoutTheSetWhatIsInstalledForTheseIds) {
    constexpr std::uint32_t kOther = 0x5678'1234;
    FakeStack stack;
    DoctorReport r = examine(stack, kOther);
    EXPECT_EQ(topic(r, "set")->status, Finding::Status::Fix);
    EXPECT_NE(topic(r, "set")->fix.find("run zentrove doctor again"), std::string::npos);
    EXPECT_EQ(topic(r, "rule")->status, Finding::Status::Fix);
    EXPECT_EQ(topic(r, "rule")->text, "the udev rule for 1234:5678 (69-zentrove-1234-5678.rules) is not installed");
    EXPECT_EQ(topic(r, "rule")->fix, "scripts/install --device 1234:5678");
    EXPECT_EQ(topic(r, "hwdb")->status, Finding::Status::Note);
    EXPECT_NE(topic(r, "hwdb")->fix.find("zentrove doctor --device 1234:5678 --print-hwdb | sudo tee "
                                         "/etc/udev/hwdb.d/61-zentrove-1234-5678.hwdb"),
              std::string::npos)
        << topic(r, "hwdb")->fix;
    EXPECT_EQ(hwdbFileName(kSet), "61-zentrove.hwdb");
    EXPECT_EQ(hwdbFileName(kOther), "61-zentrove-1234-5678.hwdb");

    // What scripts/install --device 1234:5678 installs is found, and the entry's compilation told.
    stack.files["/etc/udev/rules.d/69-zentrove-1234-5678.rules"] = {true, 1000, "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"1234\", ATTRS{idProduct}==\"5678\", TAG+=\"uaccess\"\n"};
    stack.files["/etc/udev/hwdb.d/61-zentrove-1234-5678.hwdb"] = {true, 2000, hwdbEntry(kOther)};
    stack.files["/etc/udev/hwdb.bin"] = {true, 1000, ""};
    r = examine(stack, kOther);
    EXPECT_EQ(topic(r, "rule")->status, Finding::Status::Ok);
    EXPECT_EQ(topic(r, "hwdb")->text, "/etc/udev/hwdb.d/61-zentrove-1234-5678.hwdb is installed but not compiled into udev's hwdb");
    stack.files["/etc/udev/hwdb.bin"] = {true, 3000, ""};
    EXPECT_EQ(topic(examine(stack, kOther), "hwdb")->status, Finding::Status::Ok);
    // The built-in ids' rule and entry are not another set's.
    stack.files.clear();
    stack.files["/usr/lib/udev/rules.d/69-zentrove.rules"] = {true, 1000, "ATTRS{idVendor}==\"1209\", ATTRS{idProduct}==\"0001\""};
    EXPECT_EQ(topic(examine(stack, kOther), "rule")->status, Finding::Status::Fix);
    EXPECT_EQ(topic(examine(stack, kSet), "rule")->status, Finding::Status::Ok);
}

// udev's properties and the capability bits disagree (a hwdb entry made a joystick an
// accelerometer): the reason given is not the capabilities' own.
TEST(Doctor, TheClassLineWhenUdevAndTheCapabilitiesDisagree) {
    FakeStack stack;
    stack.addHealthySet();
    stack.sets[0].inputs[0].nodes[0].properties = {{"ID_INPUT", "1"}, {"ID_INPUT_ACCELEROMETER", "1"}};
    const DoctorReport r = examine(stack, kSet);
    const Finding* c = topic(r, "class");
    EXPECT_EQ(c->status, Finding::Status::Fix);
    EXPECT_EQ(c->text.rfind("udev takes the set for an accelerometer: a hwdb entry or rule says so (its capabilities "
                            "alone would make it a joystick: it has 2 joystick axes",
                            0),
              0u)
        << c->text;
}

TEST(Doctor, ExitStatusTextAndJson) {
    FakeStack stack;
    Outcome none = doctor(stack, {});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.out.find("no pedal set with the USB ids 1209:0001 is attached"), std::string::npos);

    stack.addHealthySet();
    Outcome healthy = doctor(stack, {});
    EXPECT_EQ(healthy.status, 0) << healthy.out;
    EXPECT_NE(healthy.out.find("ok   class: udev takes the set for a joystick: it has 2 joystick axes"), std::string::npos)
        << healthy.out;
    EXPECT_NE(healthy.out.find("PROTON_ENABLE_HIDRAW=0x1209/0x0001 %command%"), std::string::npos);
    EXPECT_NE(healthy.out.find("no js node: joydev binds only"), std::string::npos);
    EXPECT_NE(healthy.out.find("input device \"Pedals?[2J\""), std::string::npos) << healthy.out;
    EXPECT_EQ(healthy.out.find('\x1b'), std::string::npos);

    stack.sets[0].inputs[0].nodes[0].accessError = EACCES;
    Outcome json = doctor(stack, {"--json"});
    EXPECT_EQ(json.status, 1);
    const nlohmann::json j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j["set"], "1209:0001");
    EXPECT_EQ(j["somethingToFix"], true);
    bool access = false;
    for (const auto& f : j["findings"])
        if (f["topic"] == "access") {
            access = true;
            EXPECT_EQ(f["status"], "fix");
            EXPECT_NE(f["fix"].get<std::string>().find("log in at the computer itself"), std::string::npos);
        } else if (f["topic"] == "hwdb") {
            EXPECT_EQ(f["status"], "note");  // the node has its tag: the entry would change nothing
        }
    EXPECT_TRUE(access);

    // A fix that cannot be made fails and says why.
    stack.abs = {0, 0, 1023, 3, 63, 0};
    Outcome fix = doctor(stack, {"--fix-session"});
    EXPECT_EQ(fix.status, 1);
    // (not "no input node was found": the node is there)
    EXPECT_NE(fix.err.find("zentrove: /dev/input/event7: cannot be opened for writing (Permission denied)"), std::string::npos) << fix.err;
}

// The entry compiled by udev's own tool, queried for the set and for near misses.
TEST(Hwdb, CompiledByUdevItMatchesOnlyTheSet) {
    if (std::system("command -v systemd-hwdb >/dev/null 2>&1") != 0) GTEST_SKIP() << "systemd-hwdb is not installed";
    const std::filesystem::path root = std::filesystem::temp_directory_path() / ("zentrove-hwdb-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "etc/udev/hwdb.d");
    std::ofstream(root / "etc/udev/hwdb.d/61-zentrove.hwdb") << hwdbEntry(kSet);
    ASSERT_EQ(std::system(("systemd-hwdb --root=" + root.string() + " update --strict").c_str()), 0);
    auto query = [&](const std::string& key) {
        std::string out;
        if (FILE* p = popen(("systemd-hwdb --root=" + root.string() + " query '" + key + "'").c_str(), "r")) {
            char buf[256];
            while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
            pclose(p);
        }
        return out;
    };
    const std::string pedals = "input:b0003v1209p0001e0111-e0,3,kra0,1,2,mlsfw";  // X Y Z, no buttons
    EXPECT_EQ(query("id-input:modalias:" + pedals), "ID_INPUT=1\nID_INPUT_ACCELEROMETER=\nID_INPUT_JOYSTICK=1\n");
    const std::string evdev = query("evdev:" + pedals);
    for (const char* code : {"00", "01", "02", "03", "04", "05", "09", "0A"})
        EXPECT_NE(evdev.find(std::string("EVDEV_ABS_") + code + "=:::0:0\n"), std::string::npos) << code;
    EXPECT_EQ(query("id-input:modalias:input:b0003v1209p0001e0111-e0,1,3,4,k120,121,ra0,1,2,m4,lsfw"), "");  // buttons
    EXPECT_EQ(query("id-input:modalias:input:b0003v1209p0002e0111-e0,3,kra0,1,2,mlsfw"), "");  // another product
    EXPECT_EQ(query("evdev:input:b0003v1209p0002e0111-e0,3,kra0,1,2,mlsfw"), "");
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace zentrove

// The panel's Games page over the real Linux input stack code against an emulated input device
// of the set (umockdev): the doctor's verdict, what games read of each pedal as it moves, the
// per-plug fix, and a user who cannot open the event node. The dialog itself runs against the
// simulated set.
#include <gtest/gtest.h>

#include "doctor/Doctor.h"
#include "support/Descriptors.h"
#include "support/EmulatedInput.h"
#include "support/TestSupport.h"
#include "view/Layout.h"

namespace zentrove {
namespace {

using namespace input;
using test::EmulatedHidraw;
using test::EmulatedInput;

struct GamesPage : ::testing::Test {
    std::unique_ptr<EmulatedHidraw> bed;
    std::unique_ptr<EmulatedInput> input;
    std::unique_ptr<InputStack> stack;

    void SetUp() override {
        if (!EmulatedHidraw::available()) GTEST_SKIP() << "needs umockdev's preload (ctest -L hidraw)";
        bed = std::make_unique<EmulatedHidraw>();
        EmulatedHidraw::NodeSetup node;
        node.vendor = static_cast<std::uint16_t>(SUPPORTED_VIDPID & 0xFFFF);
        node.product = static_cast<std::uint16_t>(SUPPORTED_VIDPID >> 16);
        node.number = 3;
        node.descriptor = test::pedalSetDescriptor(true);
        const EmulatedHidraw::Node& hid = bed->add(node);
        // What the kernel makes of it without the hwdb entry: gas, clutch and brake as X, Y and
        // Z with fuzz and flat, a joystick for udev, and joydev's band.
        EmulatedInput::Setup s;
        s.vendor = node.vendor;
        s.product = node.product;
        s.caps.ev.set(0).set(EV_ABS);
        for (int code : {ABS_X, ABS_Y, ABS_Z}) {
            s.caps.abs.set(static_cast<std::size_t>(code));
            s.axes[code] = {0, 0, 65535, 255, 4095, 0};
        }
        s.axes[ABS_Y].value = 3932;   // the clutch at 6 %: a game that honours the flat reads 0
        s.axes[ABS_Z].value = 32767;  // the brake half down
        s.udev = {{"ID_INPUT", "1"}, {"ID_INPUT_JOYSTICK", "1"}, {"TAGS", ":seat:uaccess:"}};
        s.js = true;
        input = std::make_unique<EmulatedInput>(*bed, &hid, s, 7);
        stack = makeSystemInputStack();
    }
    void TearDown() override {
        input.reset();
        bed.reset();
    }
};

// The Games page of a dialog connected to the simulated set, after `ms` of virtual time.
struct Dialog {
    test::DialogFixture f;
    std::shared_ptr<SimulatedPedalSet> pedals;

    explicit Dialog(InputStack& stack) {
        f.games = {&stack, nullptr, nullptr};
        pedals = f.plugPedals();
    }
    bool openGames() {
        if (!f.connect()) return false;
        f.window.keyDown(kKeyF9);
        f.window.runFor(40);
        const Rect tab = layout::kGamesTab;
        f.click((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
        f.window.runFor(200);
        return f.shown().panel.page == layout::kGamesPage;
    }
    GamesInputs games() { return f.shown().panel.games; }
};

TEST_F(GamesPage, VerdictValuesAndTheFix) {
    Dialog d(*stack);
    ASSERT_TRUE(d.openGames());
    GamesInputs g = d.games();
    // Fuzz and flat, joydev's band, and the hwdb entry that would remove the first for good.
    EXPECT_EQ(g.verdict, "Games may not read the pedals as set (3 things).");
    EXPECT_EQ(g.finding.rfind("Fuzz hides small pedal moves from every game", 0), 0u) << g.finding;
    EXPECT_NE(g.finding.find("Fix: zentrove doctor --fix-session"), std::string::npos) << g.finding;
    EXPECT_TRUE(g.canFix);
    ASSERT_TRUE(g.byPedal);
    // Clutch (Y), brake (Z), gas (X): the event node, with the flat, the js node.
    EXPECT_EQ(g.pedals[0], (std::array<std::int32_t, 3>{6, 0, 0}));
    EXPECT_EQ(g.pedals[1], (std::array<std::int32_t, 3>{50, 50, 50}));
    EXPECT_EQ(g.pedals[2], (std::array<std::int32_t, 3>{0, 0, 0}));
    EXPECT_EQ(g.note, "");

    // The clutch is pressed: the page follows within its reading period.
    input->setValue(ABS_Y, 52428);
    d.f.window.runFor(MainWindow::kGamesReadMs + 40);
    EXPECT_EQ(d.games().pedals[0], (std::array<std::int32_t, 3>{80, 82, 82}));
    input->setValue(ABS_Y, 3932);

    // Fix for this session: fuzz and flat 0 on the three axes, joydev without a band.
    const Rect fix = layout::kGamesFixButton;
    d.f.click((fix.left + fix.right) / 2, (fix.top + fix.bottom) / 2);
    d.f.window.runFor(200);
    EXPECT_EQ(input->absWrites().size(), 3u);
    EXPECT_EQ(input->jsWrites().size(), 1u);
    g = d.games();
    EXPECT_EQ(g.verdict, "Games read the pedals as set.");
    EXPECT_FALSE(g.canFix);
    EXPECT_EQ(g.pedals[0], (std::array<std::int32_t, 3>{6, 6, 6}));
    EXPECT_EQ(g.note.rfind("Fixed until the set is unplugged: " + input->eventNode() + " ABS_X: fuzz 255 and flat 4095 set to 0", 0), 0u)
        << g.note;

    // A new connection examines again; what the fix did belonged to the last one.
    d.f.unplugAndReplug(*d.pedals);
    d.f.window.runFor(200);
    EXPECT_EQ(d.games().verdict, "Games read the pedals as set.");
    EXPECT_EQ(d.games().note, "");
}

// A user who cannot open the event node (root's, 0660): the verdict says so first, no value is
// shown, the fix is not offered, and the page says why.
TEST_F(GamesPage, AnEventNodeTheUserCannotOpen) {
    const test::ChildOutcome r = test::asNobody([&] {
        Dialog d(*stack);
        if (!d.openGames()) return test::ChildOutcome{1, "not connected"};
        const GamesInputs g = d.games();
        std::string out = g.verdict + "\n" + g.finding + "\n" + g.note + "\n" + (g.canFix ? "can fix\n" : "cannot fix\n");
        for (const auto& p : g.pedals) out += std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + "\n";
        return test::ChildOutcome{0, out};
    });
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.rfind("Games may not read the pedals as set", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("SDL, Wine, Proton and Steam cannot read the pedals, while /dev/input/js7 can be read"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n" + input->eventNode() + " cannot be read (Permission denied).\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("-1 -1 -1\n-1 -1 -1\n-1 -1 -1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nFix for this session cannot open the nodes: " + input->eventNode() +
                         ": cannot be opened for writing (Permission denied)"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\ncannot fix\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace zentrove

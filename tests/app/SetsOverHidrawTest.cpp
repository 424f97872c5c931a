// The panel's Sets page over the real hidraw backend against emulated sets (umockdev): two pedal
// sets of other ids and a wheel are listed from their descriptors; the one the user chooses is
// kept in the config file and connected to, and the other set and the wheel are never opened,
// let alone sent a feature or output report.
#include <gtest/gtest.h>

#include <linux/hidraw.h>
#include <sys/ioctl.h>

#include <filesystem>
#include <unistd.h>

#include "app/cli/CommandLine.h"
#include "platform/linux/HidrawBackend.h"
#include "support/Descriptors.h"
#include "support/EmulatedHidraw.h"
#include "support/TestSupport.h"
#include "view/Layout.h"

namespace zentrove {
namespace {

using test::EmulatedHidraw;

TEST(SetsOverHidraw, OnlyTheChosenSetIsSentAnything) {
    if (!EmulatedHidraw::available()) GTEST_SKIP() << "needs umockdev's preload (ctest -L hidraw)";
    EmulatedHidraw bed;
    auto chosen = std::make_shared<SimulatedPedalSet>(), unchosen = std::make_shared<SimulatedPedalSet>();
    EmulatedHidraw::NodeSetup a, b, wheel;
    a.vendor = 0x5678, a.product = 0x1234, a.number = 4, a.name = "Pedals of another make";
    a.descriptor = test::pedalSetDescriptor(true), a.set = chosen;
    b.vendor = 0x9999, b.product = 0x0001, b.number = 5, b.name = "Pedals of a third make";
    b.descriptor = test::pedalSetDescriptor(true), b.set = unchosen;
    wheel.vendor = 0x046D, wheel.product = 0xC283, wheel.number = 6, wheel.descriptor = test::recordedDescriptor("046D_C283_0004_0001");
    EmulatedHidraw::Node& nodeA = bed.add(a);
    EmulatedHidraw::Node& nodeB = bed.add(b);
    EmulatedHidraw::Node& nodeWheel = bed.add(wheel);
    chosen->setPedals(0.25, 0.5, 0.75);
    bed.produceInput(nodeA, 10);
    bed.produceInput(nodeB, 10);
    const auto home = std::filesystem::temp_directory_path() / ("zentrove-sets-hidraw-" + std::to_string(getpid()));
    std::filesystem::remove_all(home);
    const std::unique_ptr<HidrawBackend> hidraw = makeHidrawBackend();
    {
        test::DialogFixture f;
        f.configHome = home.string();
        f.clock.setAdvanceHook([&bed](std::uint32_t now) { bed.deliverDue(now); });
        f.start(hidraw.get());
        f.window.runFor(1000);
        ASSERT_FALSE(f.connected());
        f.window.keyDown(kKeyF9);
        f.window.runFor(40);
        const FrameInputs in = f.shown();
        ASSERT_EQ(in.panel.page, layout::kSetsPage);
        ASSERT_TRUE(in.panel.sets.rows);
        const std::vector<SetRow>& rows = *in.panel.sets.rows;
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0], (SetRow{"Pedals of another make", "5678:1234", "declares the pedal set's settings report", true}));
        EXPECT_EQ(rows[1].ids, "9999:0001");
        EXPECT_TRUE(rows[1].choosable);
        EXPECT_EQ(rows[2].ids, "046d:c283");
        EXPECT_FALSE(rows[2].choosable);

        f.click(test::centreOf(layout::setRow(0)).x, test::centreOf(layout::setRow(0)).y);
        f.window.answerNext(0);
        f.click(test::centreOf(layout::kUseSetButton).x, test::centreOf(layout::kUseSetButton).y);
        f.window.runFor(2000);
        ASSERT_TRUE(f.connected()) << (f.window.boxes().empty() ? "" : f.window.boxes()[0].text);
        EXPECT_EQ(f.session().device().path, bed.devnode(nodeA));
        EXPECT_GT(f.live().axisPositions[0], 0);  // its input reports read
        std::vector<std::string> problems;
        EXPECT_EQ(configuredDevice(home.string(), problems), 0x5678u | 0x1234u << 16);
    }
    int features = 0;
    for (const auto& call : bed.calls(nodeA))
        features += call.kind == 'I' && call.request == static_cast<unsigned long>(HIDIOCSFEATURE(64));
    EXPECT_GT(features, 0);
    // Listed from sysfs alone: the node of neither was ever opened.
    EXPECT_EQ(bed.opens(nodeB), 0);
    EXPECT_TRUE(bed.calls(nodeB).empty());
    EXPECT_TRUE(unchosen->exchanges().empty());
    EXPECT_EQ(bed.opens(nodeWheel), 0);
    EXPECT_TRUE(bed.calls(nodeWheel).empty());
    std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace zentrove

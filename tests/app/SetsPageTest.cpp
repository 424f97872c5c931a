// The panel's Sets page against simulated controllers: shown in the Games page's place only
// without a set; its list; Use this set's question answered either way; the config file kept
// with its other lines and read by the command line; a config that cannot be written; the
// keyboard and the mouse. Nothing is sent to a controller the user has not chosen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <unistd.h>

#include "app/cli/CommandLine.h"
#include "app/cli/ConfigFile.h"
#include "support/TestSupport.h"
#include "view/Layout.h"

namespace zentrove {
namespace {

constexpr std::uint32_t kOther = 0x5678 | 0x1234u << 16;      // a pedal set of other ids
constexpr std::uint32_t kThird = 0x9999 | 0x0001u << 16;      // another, never chosen
constexpr std::uint32_t kJoystick = 0x046D | 0xC283u << 16;   // no settings report

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct SetsPage : ::testing::Test {
    test::DialogFixture f;
    std::filesystem::path home = std::filesystem::temp_directory_path() / ("zentrove-sets-" + std::to_string(getpid()));
    std::shared_ptr<SimulatedPedalSet> other, third;

    void SetUp() override {
        std::filesystem::remove_all(home);
        f.configHome = (home / "config").string();
        other = f.backend.addPedalSet(kOther, "sim:/other");
        f.backend.addOtherController(kJoystick, "sim:/joystick");
        third = f.backend.addPedalSet(kThird, "sim:/third");
        for (auto* s : {&other, &third}) (*s)->setReportTiming(&f.clock, 10, false);
        f.start();
        f.window.runFor(1000);
        ASSERT_FALSE(f.connected());
    }
    void TearDown() override { std::filesystem::remove_all(home); }

    void key(int vk) {
        f.window.keyDown(vk);
        f.window.runFor(40);
    }
    void clickAt(const Rect& r) {
        f.click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        f.window.runFor(40);
    }
    const std::vector<SetRow>& rows() {
        static const std::vector<SetRow> none;
        const auto& r = f.shown().panel.sets.rows;
        return r ? *r : none;
    }
    std::filesystem::path config() const { return configFilePath(f.configHome); }
    // Opens the panel and chooses the row of `ids`, by a click.
    void choose(const std::string& ids) {
        if (!f.shown().panel.open) key(kKeyF9);
        for (std::size_t i = 0; i < rows().size(); ++i)
            if (rows()[i].ids == ids) clickAt(layout::setRow(static_cast<int>(i)));
    }
};

// Without a set the panel opens on the controllers attached, in the Games tab's place, and the
// screen says so beside the panel's toggle; with a set the tab is the Games page again. Listing
// reads what the descriptors declare: no controller is opened.
TEST_F(SetsPage, ShownInTheGamesPlaceOnlyWithoutASet) {
    const Raster& screen = f.window.lastFrame();
    int hint = 0;
    for (int y = layout::kSetsHint.top; y < layout::kSetsHint.bottom; ++y)
        for (int x = layout::kSetsHint.left; x < layout::kSetsHint.right; ++x) hint += screen.at(x, y) != rgb(0, 0, 0);
    EXPECT_GT(hint, 0);

    key(kKeyF9);
    ASSERT_EQ(f.shown().panel.page, layout::kSetsPage);
    const std::vector<SetRow> expected = {
        {"Simulated pedal set", "5678:1234", "declares the pedal set's settings report", true},
        {"Simulated game controller", "046d:c283", "not a pedal set: no settings report 0xF2 of 64 bytes", false},
        {"Simulated pedal set", "9999:0001", "declares the pedal set's settings report", true},
    };
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(f.shown().panel.sets.selected, -1);
    EXPECT_FALSE(f.shown().panel.sets.canUse);
    EXPECT_EQ(f.backend.opens(), 0);

    // A set of the built-in ids comes: the tab is Games again, and the page with it.
    auto pedals = f.plugPedals();
    f.window.postDeviceChange();
    f.window.runFor(1500);
    ASSERT_TRUE(f.connected());
    EXPECT_EQ(f.shown().panel.page, layout::kGamesPage);
    for (int y = layout::kSetsHint.top; y < layout::kSetsHint.bottom; ++y)
        for (int x = layout::kSetsHint.left; x < layout::kSetsHint.right; ++x)
            ASSERT_EQ(f.window.lastFrame().at(x, y), rgb(0, 0, 0)) << x << "," << y;
    // Gone again: the Sets page in its place, listed again at each attempt. A set of the
    // built-in ids that cannot be opened is the supported one, and says what is in the way.
    pedals->setPlugged(false);
    f.window.postDeviceChange();
    f.window.runFor(1000);
    EXPECT_EQ(f.shown().panel.page, layout::kSetsPage);
    f.backend.addPedalSet(SUPPORTED_VIDPID, "sim:/denied");
    f.backend.setOpenDenied("sim:/denied");
    f.window.postDeviceChange();
    f.window.runFor(1000);
    ASSERT_FALSE(f.connected());
    ASSERT_EQ(rows().size(), 4u);
    EXPECT_EQ(rows()[3], (SetRow{"Simulated pedal set", usbIds(SUPPORTED_VIDPID), "the supported pedal set; no permission to open it", false}));
    EXPECT_TRUE(other->exchanges().empty());
    EXPECT_TRUE(third->exchanges().empty());
}

// Use this set asks first, saying what it does and that a wrong device could be harmed; No
// changes nothing. Yes keeps the ids in the config file (its other lines kept), which the command
// line then reads, and the window connects to that set alone. The built-in ids can be chosen
// again the same way.
TEST_F(SetsPage, UseThisSetAsksKeepsTheIdsAndConnects) {
    std::filesystem::create_directories(config().parent_path());
    const std::string before = "# the user's own\nscale = 2\ndevice = 1111:2222  # tried before\n";
    { std::ofstream(config(), std::ios::binary) << before; }
    choose("5678:1234");
    ASSERT_EQ(f.shown().panel.sets.selected, 0);
    ASSERT_TRUE(f.shown().panel.sets.canUse);
    EXPECT_NE(f.shown().panel.sets.note.find(config().string()), std::string::npos) << f.shown().panel.sets.note;

    f.window.answerNext(1);  // Cancel
    clickAt(layout::kUseSetButton);
    ASSERT_EQ(f.window.questions().size(), 1u);
    const HeadlessWindow::Question& q = f.window.questions()[0];
    EXPECT_EQ(q.buttons, (std::vector<std::string>{"Use this set", "Cancel"}));
    EXPECT_NE(q.text.find("\"Simulated pedal set\" (5678:1234)"), std::string::npos) << q.text;
    EXPECT_NE(q.text.find(config().string()), std::string::npos) << q.text;
    EXPECT_NE(q.text.find("could be harmed"), std::string::npos) << q.text;
    f.window.runFor(2000);
    EXPECT_EQ(fileText(config()), before);
    EXPECT_FALSE(f.connected());
    EXPECT_TRUE(other->exchanges().empty());

    f.window.answerNext(0);
    clickAt(layout::kUseSetButton);
    EXPECT_EQ(fileText(config()), "# the user's own\nscale = 2\ndevice = 5678:1234\n");
    std::vector<std::string> problems;
    EXPECT_EQ(configuredDevice(f.configHome, problems), kOther);  // what the command line uses
    f.window.runFor(1500);
    ASSERT_TRUE(f.connected());
    EXPECT_EQ(f.session().device().path, "sim:/other");
    EXPECT_EQ(f.shown().panel.page, layout::kGamesPage);
    EXPECT_NE(f.looks().factory, -1);  // the supported set's screen, its factory button too
    EXPECT_GT(test::countExchanges(*other, 'S'), 0);
    int otherVendor = 0;  // its vendor id goes into every request
    for (const auto& e : other->exchanges()) otherVendor += e.kind == 'S' && (e.bytes[1] | e.bytes[2] << 8) != 0x5678;
    EXPECT_EQ(otherVendor, 0);
    EXPECT_TRUE(third->exchanges().empty());
    EXPECT_TRUE(f.window.boxes().empty());

    // Back to the built-in ids: a set of them is listed as one to choose.
    other->setPlugged(false);
    auto pedals = f.plugPedals();
    f.window.postDeviceChange();
    f.window.runFor(1000);
    ASSERT_FALSE(f.connected());
    EXPECT_EQ(f.shown().panel.page, layout::kSetsPage);
    ASSERT_EQ(rows().back().ids, usbIds(SUPPORTED_VIDPID));
    EXPECT_TRUE(rows().back().choosable);
    choose(usbIds(SUPPORTED_VIDPID));
    f.window.answerNext(0);
    clickAt(layout::kUseSetButton);
    f.window.runFor(1500);
    EXPECT_TRUE(f.connected());
    EXPECT_EQ(fileText(config()), "# the user's own\nscale = 2\ndevice = " + usbIds(SUPPORTED_VIDPID) + "\n");
    EXPECT_TRUE(third->exchanges().empty());
}

// A config file that cannot be read or replaced: the user is told, nothing is written, the
// window looks for the ids it looked for. A new config is the user's alone.
TEST_F(SetsPage, AConfigThatCannotBeWrittenIsToldAndNothingConnects) {
    namespace fs = std::filesystem;
    const struct {
        const char* what;
        std::function<void(const fs::path& config)> plant;
    } cases[] = {
        {"a folder", [](const fs::path& c) { fs::create_directories(c); }},
#ifndef _WIN32
        {"a link", [](const fs::path& c) {
             fs::create_directories(c.parent_path());
             std::ofstream(c.string() + ".real") << "device = 1111:2222\n";
             fs::create_symlink(c.string() + ".real", c);
         }},
#endif
        {"too large", [](const fs::path& c) {
             fs::create_directories(c.parent_path());
             std::ofstream(c) << std::string(20000, '#');
         }},
        {"under a file", [](const fs::path& c) {
             fs::create_directories(c.parent_path().parent_path());
             std::ofstream(c.parent_path().string()) << "not a folder";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(home);
        c.plant(config());
        const std::size_t boxes = f.window.boxes().size();
        choose("5678:1234");
        f.window.answerNext(0);
        clickAt(layout::kUseSetButton);
        ASSERT_EQ(f.window.boxes().size(), boxes + 1);
        EXPECT_EQ(f.window.boxes().back().icon, MessageIcon::Error);
        EXPECT_EQ(f.window.boxes().back().text.rfind("ERROR: The set's USB ids could not be kept: ", 0), 0u)
            << f.window.boxes().back().text;
        f.window.runFor(2000);
        EXPECT_FALSE(f.connected());
        EXPECT_TRUE(other->exchanges().empty());
        EXPECT_TRUE(f.shown().panel.sets.canUse);  // still to choose: the window looks for what it did
    }

    fs::remove_all(home);
    choose("5678:1234");
    f.window.answerNext(0);
    clickAt(layout::kUseSetButton);
    EXPECT_EQ(fileText(config()), "device = 5678:1234\n");
#ifndef _WIN32
    EXPECT_EQ(fs::status(config()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(config().parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
}

// The keyboard as on the other pages: Tab reaches the tab, the list and the button, Up and Down
// choose among the controllers that can be chosen, Enter presses Use this set. The pointer's
// hand is shown over the button only once it acts.
TEST_F(SetsPage, KeyboardAndPointer) {
    using namespace layout;
    key(kKeyF9);
    f.window.mouseMove(test::centreOf(kUseSetButton).x, test::centreOf(kUseSetButton).y, false);
    f.window.runFor(40);
    EXPECT_EQ(f.window.cursor(), CursorShape::Arrow);  // nothing chosen: Use does nothing
    clickAt(setRow(1));  // the joystick cannot be chosen
    EXPECT_EQ(f.shown().panel.sets.selected, -1);

    std::set<std::int32_t> reached;
    for (int i = 0; i < kFocusStops; ++i) {
        key(kKeyTab);
        reached.insert(f.shown().focus);
    }
    EXPECT_TRUE(reached.count(kFocusTabs) && reached.count(kFocusSets));
    EXPECT_FALSE(reached.count(kFocusUseSet) || reached.count(kFocusGamesCheck) || reached.count(kFocusHistory));
    while (f.shown().focus != kFocusSets) key(kKeyTab);
    key(kKeyDown);
    EXPECT_EQ(f.shown().panel.sets.selected, 0);
    key(kKeyDown);  // past the joystick
    EXPECT_EQ(f.shown().panel.sets.selected, 2);
    key(kKeyDown);
    EXPECT_EQ(f.shown().panel.sets.selected, 2);
    key(kKeyUp);
    EXPECT_EQ(f.shown().panel.sets.selected, 0);
    key(kKeyTab);
    EXPECT_EQ(f.shown().focus, kFocusUseSet);
    f.window.answerNext(1);
    key(kKeyReturn);
    ASSERT_EQ(f.window.questions().size(), 1u);
    EXPECT_NE(f.window.questions()[0].text.find("5678:1234"), std::string::npos);

    f.window.mouseMove(test::centreOf(kUseSetButton).x, test::centreOf(kUseSetButton).y + 1, false);
    f.window.runFor(40);
    EXPECT_EQ(f.window.cursor(), CursorShape::Hand);
    key(kKeyEscape);  // closes the panel, as on every page
    EXPECT_FALSE(f.shown().panel.open);
    EXPECT_TRUE(other->exchanges().empty());
}

}  // namespace
}  // namespace zentrove

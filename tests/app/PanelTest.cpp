// The panel beside the screen against the simulated set: opening and closing it, the history of
// backups, a restore after the user confirms, and the undo of the window's last write.
#include <gtest/gtest.h>

#include <atomic>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <unistd.h>

#include "app/files/Backups.h"
#include "app/files/Profiles.h"
#include "pedalset/DeadZoneRule.h"
#include "platform/BoundedFile.h"
#include "pedalset/DeadZones.h"
#include "pedalset/FeatureReport.h"
#include "support/TestSupport.h"
#include "view/Layout.h"

namespace zentrove {
namespace {

struct Panel : ::testing::Test {
    test::DialogFixture f;
    std::shared_ptr<SimulatedPedalSet> pedals;
    std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("zentrove-panel-" + std::to_string(getpid()));

    void SetUp() override {
        std::filesystem::remove_all(home);
        f.stateHome = home.string();
        f.configHome = (home / "config").string();
        pedals = f.plugPedals();
        ASSERT_TRUE(f.connect());
    }
    void TearDown() override { std::filesystem::remove_all(home); }

    std::string folder() { return backupFolder(f.stateHome, f.shown().facts.serialText()); }
    void key(int vk) {
        f.window.keyDown(vk);
        f.window.runFor(40);
    }
    void clickAt(const Rect& r) {
        f.click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        f.window.runFor(40);
    }
    void unplugAndReplug() { f.unplugAndReplug(*pedals); }
    // An edited clutch beginning, applied, and the set plugged in again: one backup (factory).
    void applyAnEdit() {
        f.drag(290, 287, 290, 200);
        f.window.mouseMove(100, 100, false);
        f.window.runFor(20);
        f.click(test::kApplyButton.x, test::kApplyButton.y);
        unplugAndReplug();
    }
    const std::vector<ProfileRow>& profiles() {
        const auto& p = f.shown().panel.profiles;
        static const std::vector<ProfileRow> none;
        return p ? *p : none;
    }
    const std::vector<HistoryRow>& rows() {
        const auto& h = f.shown().panel.history;
        static const std::vector<HistoryRow> none;
        return h ? *h : none;
    }
};

// The window grows to the right by the panel and shrinks back; the screen beside it is what it
// was, but for the toggle's caption.
TEST_F(Panel, OpensBesideTheScreenAndClosesToTheScreenAsItWas) {
    f.window.runFor(100);
    const Raster closed = f.window.lastFrame();
    ASSERT_EQ(closed.width, layout::kScreenWidth);
    key(kKeyF9 | kWithCtrl);  // with Ctrl too: no binding of its own
    EXPECT_EQ(f.window.clientRect().right, layout::kScreenWidth + layout::kPanelWidth);
    const Raster open = f.window.lastFrame();
    ASSERT_EQ(open.width, layout::kScreenWidth + layout::kPanelWidth);
    int differ = 0;
    for (int y = 0; y < closed.height; ++y)
        for (int x = 0; x < closed.width; ++x)
            if (!layout::inside(layout::kPanelToggle, x, y)) differ += open.at(x, y) != closed.at(x, y);
    EXPECT_EQ(differ, 0);
    EXPECT_NE(open.at(layout::kPanelBox.left + 2, 200), rgb(0, 0, 0));  // the panel is drawn

    clickAt(layout::kPanelToggle);  // the toggle closes it as the key does
    EXPECT_EQ(f.window.clientRect().right, layout::kScreenWidth);
    f.window.mouseMove(0, 0, false);
    f.window.runFor(40);
    EXPECT_TRUE(f.window.lastFrame().pixels == closed.pixels);
}

// Newest first with kind and values; Ctrl+Z after a Reset to Factory puts back the user
// calibration (read back from the set), with a backup of its own, so that it can be undone too.
TEST_F(Panel, HistoryAndUndoOfAResetToFactory) {
    key(kKeyF9);
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(f.shown().panel.canUndo);
    applyAnEdit();
    const DeadZones applied = f.editor().settings().values.deadZones;
    const CalibrationBlock userBlock = pedals->block(feature::kAddrUserBlock);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].kind, "factory");

    f.click(test::kFactoryButton.x, test::kFactoryButton.y);
    ASSERT_EQ(pedals->calibrationId(), feature::kFactoryCalibration);
    ASSERT_EQ(rows().size(), 2u);
    std::string error;
    const auto newest = readBackup(listBackups(folder())[0], error);
    ASSERT_TRUE(newest) << error;
    EXPECT_EQ(rows()[0].kind, "user");
    EXPECT_EQ(rows()[0].values + "  " + rows()[0].force, describeValues(*newest));
    EXPECT_EQ(rows()[0].time, newest->time.substr(0, 10) + " " + newest->time.substr(11, 8) + " UTC");
    EXPECT_TRUE(rows()[0].choosable);
    EXPECT_EQ(rows()[1].kind, "factory");

    key(kKeyZ | kWithCtrl);
    EXPECT_EQ(pedals->calibrationId(), 1);
    EXPECT_EQ(pedals->block(feature::kAddrUserBlock), userBlock);
    EXPECT_TRUE(f.window.questions().empty());  // an undo asks nothing
    ASSERT_EQ(rows().size(), 3u);
    EXPECT_EQ(rows()[0].kind, "factory");  // what the undo replaced
    unplugAndReplug();
    EXPECT_FALSE(f.shown().onFactoryCalibration);
    EXPECT_EQ(f.editor().settings().values.deadZones, applied);

    key(kKeyZ | kWithCtrl);  // the undo undone: the set returns to what the reset left
    EXPECT_EQ(pedals->calibrationId(), feature::kFactoryCalibration);
}

// Two sets without a serial number: the undo of a write to one never goes to the other, each
// keeps its backups apart, and another set's backup is written only once the user confirms.
TEST_F(Panel, UndoAndBackupsBelongToTheSetTheyWereTakenFrom) {
    const std::array<std::uint8_t, 9> unwritten{2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    pedals->setSerialField(unwritten);
    pedals->setPlugged(false);
    auto other = f.plugPedals("sim:/pedals1");
    other->setSerialField(unwritten);
    CalibrationBlock otherFactory = other->block(feature::kAddrFactoryBlock);
    otherFactory.setU16(CalibrationBlock::kClutchMinimum, static_cast<std::uint16_t>(otherFactory.u16(CalibrationBlock::kClutchMinimum) + 300));
    other->setBlock(feature::kAddrFactoryBlock, otherFactory);
    other->setPlugged(false);
    pedals->setPlugged(true);
    f.window.postDeviceChange();
    f.window.runFor(1500);

    key(kKeyF9);
    applyAnEdit();
    ASSERT_TRUE(f.shown().panel.canUndo);
    const std::string aFolder = backupFolder(f.stateHome, setName(f.session()));
    EXPECT_NE(aFolder.find("/unknown-"), std::string::npos) << aFolder;
    ASSERT_EQ(listBackups(aFolder).size(), 1u);

    // Set A goes, set B comes: A's undo is not B's.
    pedals->setPlugged(false);
    f.window.postDeviceChange();
    f.window.runFor(1000);
    other->setPlugged(true);
    f.window.postDeviceChange();
    f.window.runFor(1500);
    ASSERT_TRUE(f.shown().connected);
    const CalibrationBlock bUser = other->block(feature::kAddrUserBlock);
    const std::uint8_t bCalibration = other->calibrationId();
    EXPECT_FALSE(f.shown().panel.canUndo);
    key(kKeyZ | kWithCtrl);
    EXPECT_EQ(other->block(feature::kAddrUserBlock), bUser);
    EXPECT_EQ(other->calibrationId(), bCalibration);
    EXPECT_EQ(test::countExchanges(*other, 'S', feature::kCmdWriteBlock), 0);
    const std::string bFolder = backupFolder(f.stateHome, setName(f.session()));
    EXPECT_NE(bFolder, aFolder);
    EXPECT_TRUE(rows().empty());  // B has no history of A's

    // A's backup put in B's folder is listed there, and written only after a question that says whose it is.
    std::filesystem::create_directories(bFolder);
    std::filesystem::copy_file(listBackups(aFolder)[0], bFolder + "/calibration-20261216T000000Z-w1.txt");
    key(kKeyF9);
    key(kKeyF9);
    ASSERT_EQ(rows().size(), 1u);
    clickAt(layout::historyRow(0));
    f.window.answerNext(1);  // Cancel
    clickAt(layout::kRestoreButton);
    ASSERT_EQ(f.window.questions().size(), 1u);
    EXPECT_NE(f.window.questions()[0].text.find("not of this one"), std::string::npos) << f.window.questions()[0].text;
    EXPECT_EQ(test::countExchanges(*other, 'S', feature::kCmdWriteBlock), 0);
}

// A backup dated later than now (written while the clock ran ahead) says so in its row, which
// keeps its width.
TEST_F(Panel, ABackupFromTheFutureIsFlagged) {
    applyAnEdit();
    std::string error;
    auto ahead = readBackup(listBackups(folder())[0], error);
    ASSERT_TRUE(ahead) << error;
    ahead->time = "2099-01-01T12:34:56Z";
    ASSERT_TRUE(saveBackup(folder(), *ahead, error)) << error;
    key(kKeyF9);
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(rows()[0].time, "2099-01-01 12:34 future");
    EXPECT_EQ(rows()[1].time.size(), 23u);  // "2026-12-16 01:23:45 UTC"
    EXPECT_TRUE(rows()[1].time.ends_with(" UTC")) << rows()[1].time;
}

// A damaged backup is listed as such and cannot be chosen; a chosen one is written only after
// the user confirms.
TEST_F(Panel, DamagedBackupsCannotBeChosenAndARestoreAsksFirst) {
    applyAnEdit();  // a factory backup
    { std::ofstream(folder() + "/calibration-20990101T000000Z-w99.txt") << "zentrove-backup 2\ntruncated"; }
    key(kKeyF9);
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(rows()[0].time, "damaged backup");
    EXPECT_FALSE(rows()[0].choosable);
    clickAt(layout::historyRow(0));
    EXPECT_EQ(f.shown().panel.selected, -1);
    EXPECT_FALSE(f.shown().panel.canRestore);

    clickAt(layout::historyRow(1));
    ASSERT_EQ(f.shown().panel.selected, 1);
    const int writes = test::countExchanges(*pedals, 'S');
    f.window.answerNext(1);  // Cancel
    clickAt(layout::kRestoreButton);
    ASSERT_EQ(f.window.questions().size(), 1u);
    EXPECT_NE(f.window.questions()[0].text.find(rows()[1].values), std::string::npos);
    EXPECT_EQ(test::countExchanges(*pedals, 'S'), writes);
    EXPECT_EQ(pedals->calibrationId(), 1);

    f.window.answerNext(0);  // Restore
    clickAt(layout::kRestoreButton);
    EXPECT_EQ(pedals->calibrationId(), feature::kFactoryCalibration);
    EXPECT_EQ(rows().size(), 3u);  // the user calibration it replaced, backed up first
}

// The whole screen without the pointer: Tab and Shift+Tab over what can be used, the keys on
// the focused handle and slider, Enter and Space on buttons, Up and Down in the history, Esc.
TEST_F(Panel, KeyboardOnly) {
    EXPECT_EQ(f.shown().focus, layout::kNoFocus);
    const Raster unfocused = f.window.lastFrame();
    key(kKeyTab);  // the first handle: the clutch's end
    EXPECT_EQ(f.editor().selected(), static_cast<Setting>(DeadZone::ClutchEnd));
    const std::int32_t end = f.editor().settings().values.deadZones[DeadZone::ClutchEnd];
    key(kKeyPageDown);
    EXPECT_NE(f.editor().settings().values.deadZones[DeadZone::ClutchEnd], end);
    for (int i = 0; i < 5; ++i) key(kKeyTab);
    ASSERT_EQ(f.shown().focus, layout::kFocusSlider);
    EXPECT_NE(f.window.lastFrame().at(layout::kSliderFocus.left, layout::kSliderFocus.top + 5), unfocused.at(262, 352));
    const std::int32_t force = f.editor().settings().values.brakeForce;
    key(kKeyRight);
    EXPECT_EQ(f.editor().settings().values.brakeForce, force + 1);
    key(kKeyTab);  // "Factory Calibration" is disabled: the panel's button
    EXPECT_EQ(f.shown().focus, layout::kFocusToggle);
    key(kKeyTab);
    EXPECT_EQ(f.shown().focus, layout::kFocusApply);
    key(kKeyTab | kWithShift);
    EXPECT_EQ(f.shown().focus, layout::kFocusToggle);
    key(kKeyTab);
    key(kKeyReturn);  // Apply
    EXPECT_EQ(pedals->calibrationId(), 1);
    unplugAndReplug();

    key(kKeyF9);
    key(kKeyTab);  // on from Apply, which is disabled and so not drawn: the pages' tabs
    EXPECT_EQ(f.shown().focus, layout::kFocusTabs);
    key(kKeyTab);
    EXPECT_EQ(f.shown().focus, layout::kFocusHistory);
    key(kKeyDown);
    EXPECT_EQ(f.shown().panel.selected, 0);
    key(kKeyTab);
    EXPECT_EQ(f.shown().focus, layout::kFocusRestore);
    f.window.answerNext(0);
    key(kKeySpace);
    EXPECT_EQ(pedals->calibrationId(), feature::kFactoryCalibration);

    key(kKeyEscape);  // no drag: the panel closes
    EXPECT_FALSE(f.shown().panel.open);
    unplugAndReplug();
    const DeadZones before = f.editor().settings().values.deadZones;
    f.press(290, 287, 290, 220);  // a drag of the clutch's beginning, cancelled
    EXPECT_NE(f.editor().settings().values.deadZones, before);
    key(kKeyEscape);
    EXPECT_EQ(f.editor().settings().values.deadZones, before);
    f.window.mouseMove(290, 180, true);
    EXPECT_EQ(f.editor().settings().values.deadZones, before);
}

// Tab goes round the controls of the page shown, never onto those of a page that is not, though
// the pages keep their states while hidden: the chosen backup and the undo's target, the
// margin's buttons.
TEST_F(Panel, TabReachesOnlyTheShownPagesControls) {
    using namespace layout;
    applyAnEdit();  // a backup to choose, and an undo target
    key(kKeyF9);
    for (int i = 0; i < kFocusStops && f.shown().focus != kFocusHistory; ++i) key(kKeyTab);
    key(kKeyDown);
    ASSERT_EQ(f.shown().panel.selected, 0);
    ASSERT_TRUE(f.shown().panel.canUndo);
    const std::map<std::int32_t, std::int32_t> pageOf = {
        {kFocusHistory, kHistoryPage},       {kFocusRestore, kHistoryPage},       {kFocusUndo, kHistoryPage},
        {kFocusProfiles, kProfilesPage},     {kFocusName, kProfilesPage},         {kFocusSave, kProfilesPage},
        {kFocusProfileApply, kProfilesPage}, {kFocusRename, kProfilesPage},       {kFocusDelete, kProfilesPage},
        {kFocusExport, kProfilesPage},       {kFocusImport, kProfilesPage},       {kFocusMarginDown, kCalibratePage},
        {kFocusMarginUp, kCalibratePage},    {kFocusGuideNext, kCalibratePage},   {kFocusGuideCancel, kCalibratePage},
        {kFocusGamesFix, kGamesPage},        {kFocusGamesCheck, kGamesPage}};
    // What is enabled here: no profile yet and no name typed; the guide not started; no input stack.
    const struct {
        Rect tab;
        std::int32_t page;
        std::set<std::int32_t> stops;
    } cases[] = {
        {kHistoryTab, kHistoryPage, {kFocusHistory, kFocusRestore, kFocusUndo}},  // first: a showing lists again
        {kProfilesTab, kProfilesPage, {kFocusName, kFocusExport, kFocusImport}},
        {kCalibrateTab, kCalibratePage, {kFocusMarginDown, kFocusMarginUp, kFocusGuideNext}},
        {kGamesTab, kGamesPage, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        if (c.page != kHistoryPage) clickAt(c.tab);
        ASSERT_EQ(f.shown().panel.page, c.page);
        std::set<std::int32_t> reached;
        for (int i = 0; i < kFocusStops; ++i) {
            key(kKeyTab);
            if (pageOf.count(f.shown().focus) != 0) reached.insert(f.shown().focus);
        }
        EXPECT_EQ(reached, c.stops);
    }
}

// Profiles from the window: a name typed (not ASCII only) and the screen's values kept under it;
// applied after the values changed, and read back from the set; renamed and deleted. The name
// field takes text only while it has the focus.
TEST_F(Panel, ProfilesSavedAppliedRenamedAndDeleted) {
    key(kKeyF9);
    clickAt(layout::kProfilesTab);
    EXPECT_TRUE(profiles().empty());
    f.window.type("lost");  // no field has the focus
    clickAt(layout::kNameField);
    EXPECT_TRUE(f.window.textInput());
    f.window.type("Stra\xC3\x9F" "e");
    f.window.type("/");
    EXPECT_FALSE(f.shown().panel.canSave);
    EXPECT_NE(f.shown().panel.note.find("none of /"), std::string::npos);
    key(kKeyBackspace);
    f.window.type(" 1");
    key(kKeySpace);  // its text came as typed text: the key itself presses nothing
    EXPECT_TRUE(profiles().empty());
    const std::string name = "Stra\xC3\x9F" "e 1";
    ASSERT_EQ(f.shown().panel.name.text, name);
    key(kKeyReturn);  // Enter in the field saves
    std::string error;
    const auto saved = readProfile(f.configHome, name, error);
    ASSERT_TRUE(saved) << error;
    EXPECT_EQ(saved->settings.deadZones, f.editor().settings().values.deadZones);
    EXPECT_EQ(saved->settings.brakeForce, f.editor().settings().values.brakeForce);
    EXPECT_EQ(saved->serial, f.shown().facts.serialNumber());
    ASSERT_EQ(profiles().size(), 1u);
    EXPECT_EQ(f.shown().panel.profileSelected, 0);

    f.drag(290, 287, 290, 200);  // an edit, not applied
    f.window.runFor(40);
    EXPECT_FALSE(f.window.textInput());  // the press took the focus from the field
    ASSERT_NE(f.editor().settings().values.deadZones, saved->settings.deadZones);
    clickAt(layout::kProfileApplyButton);
    EXPECT_EQ(pedals->calibrationId(), 1);
    unplugAndReplug();
    EXPECT_EQ(f.editor().settings().values.deadZones, saved->settings.deadZones);
    EXPECT_EQ(f.editor().settings().values.brakeForce, saved->settings.brakeForce);

    clickAt(layout::kNameField);
    key(kKeyBackspace);
    f.window.type("2");
    clickAt(layout::kRenameButton);
    EXPECT_FALSE(profileExists(f.configHome, name));
    ASSERT_EQ(profiles().size(), 1u);
    EXPECT_EQ(profiles()[0].name, "Stra\xC3\x9F" "e 2");

    f.window.answerNext(1);  // Cancel
    clickAt(layout::kDeleteButton);
    EXPECT_EQ(profiles().size(), 1u);
    f.window.answerNext(0);
    clickAt(layout::kDeleteButton);
    EXPECT_TRUE(profiles().empty());
    EXPECT_FALSE(profileExists(f.configHome, "Stra\xC3\x9F" "e 2"));
}

// A damaged profile is listed and can be deleted, never applied; one kept of another set is
// written only after the user confirms.
TEST_F(Panel, DamagedAndForeignProfiles) {
    std::string error;
    SettingsFile other{"19-38-00000-000000-0", f.editor().settings().values.deadZones, 77};
    ASSERT_TRUE(saveProfile(f.configHome, "other", other, error)) << error;
    { std::ofstream(profileFolder(f.configHome) + "/bad.json") << "{\"format\": "; }
    key(kKeyF9);
    clickAt(layout::kProfilesTab);
    ASSERT_EQ(profiles().size(), 2u);
    EXPECT_EQ(profiles()[0].name, "bad");
    EXPECT_FALSE(profiles()[0].readable);
    clickAt(layout::profileRow(0));
    EXPECT_FALSE(f.shown().panel.canApplyProfile);
    EXPECT_TRUE(f.shown().panel.canDelete);

    clickAt(layout::profileRow(1));
    EXPECT_NE(f.shown().panel.note.find("kept of the set 19-38-00000-000000-0"), std::string::npos);
    const int writes = test::countExchanges(*pedals, 'S');
    f.window.answerNext(1);  // Cancel
    clickAt(layout::kProfileApplyButton);
    ASSERT_EQ(f.window.questions().size(), 1u);
    EXPECT_EQ(test::countExchanges(*pedals, 'S'), writes);
    f.window.answerNext(0);
    clickAt(layout::kProfileApplyButton);
    EXPECT_EQ(pedals->calibrationId(), 1);
    unplugAndReplug();
    EXPECT_EQ(f.editor().settings().values.brakeForce, 77);
}

// Settings files through the system's file dialog: exported from the screen; imported onto the
// screen and written only by Apply; a damaged file or one of another set changes nothing unless
// the user says so; where no dialog can be shown, a message says what the command line offers.
TEST_F(Panel, SettingsFilesThroughTheFileDialog) {
    key(kKeyF9);
    clickAt(layout::kProfilesTab);
    f.window.chooseNext({FileChoice::Outcome::Unavailable, {}, "no desktop portal is running"});
    clickAt(layout::kExportButton);
    ASSERT_EQ(f.window.boxes().size(), 1u);
    EXPECT_NE(f.window.boxes()[0].text.find("no desktop portal is running"), std::string::npos);
    EXPECT_NE(f.window.boxes()[0].text.find("zentrove export FILE"), std::string::npos);

    const std::string file = (home / "exported.json").string();
    f.window.chooseNext({FileChoice::Outcome::Chosen, file, {}});
    clickAt(layout::kExportButton);
    ASSERT_EQ(f.window.fileQuestions().size(), 2u);
    EXPECT_TRUE(f.window.fileQuestions()[1].save);
    EXPECT_EQ(f.window.fileQuestions()[1].pattern, "*.json");
    std::string text, error;
    ASSERT_TRUE(readBoundedFile(file, kMaxSettingsBytes, text, error)) << error;
    const auto exported = parseSettingsFile(text, error);
    ASSERT_TRUE(exported) << error;
    EXPECT_EQ(exported->settings.deadZones, f.editor().settings().values.deadZones);
    EXPECT_EQ(exported->serial, f.shown().facts.serialNumber());

    f.drag(290, 287, 290, 200);
    const DeadZones edited = f.editor().settings().values.deadZones;
    ASSERT_NE(edited, exported->settings.deadZones);
    const std::string damaged = (home / "damaged.json").string();
    { std::ofstream(damaged) << "{\"format\": \"zentrove-settings\", \"version\": 1, \"brakeForce\": 300}"; }
    f.window.chooseNext({FileChoice::Outcome::Chosen, damaged, {}});
    clickAt(layout::kImportButton);
    ASSERT_EQ(f.window.boxes().size(), 2u);
    EXPECT_EQ(f.editor().settings().values.deadZones, edited);
    f.window.chooseNext({});  // cancelled
    clickAt(layout::kImportButton);
    EXPECT_EQ(f.editor().settings().values.deadZones, edited);

    const int writes = test::countExchanges(*pedals, 'S');
    f.window.chooseNext({FileChoice::Outcome::Chosen, file, {}});
    clickAt(layout::kImportButton);
    EXPECT_FALSE(f.window.fileQuestions().back().save);
    EXPECT_EQ(f.editor().settings().values.deadZones, exported->settings.deadZones);
    EXPECT_EQ(test::countExchanges(*pedals, 'S'), writes);  // on the screen, not yet written
    f.click(test::kApplyButton.x, test::kApplyButton.y);
    EXPECT_GT(test::countExchanges(*pedals, 'S'), writes);
    unplugAndReplug();
    EXPECT_EQ(f.editor().settings().values.deadZones, exported->settings.deadZones);

    SettingsFile other = *exported;
    other.serial = "19-38-00000-000000-0";
    other.settings.brakeForce = 20;
    { std::ofstream(file) << formatSettingsFile(other); }
    f.window.chooseNext({FileChoice::Outcome::Chosen, file, {}});
    f.window.answerNext(1);  // Cancel
    clickAt(layout::kImportButton);
    ASSERT_EQ(f.window.questions().size(), 1u);
    EXPECT_NE(f.editor().settings().values.brakeForce, 20);
}

// The guided calibration on the simulated set: released for two seconds, each pedal pressed in
// turn, then the proposal on the screen, written only by Apply and read back after a replug; a
// pedal that did not move keeps its dead zones. Cancel puts back the screen's values.
// A set at 1000 Hz: the reader takes some fifteen reports a wake and the screen shows the last
// of them, yet a press that lasts one report is the step's highest reading.
TEST_F(Panel, GuidedCalibrationSeesAOneReportSpikeAt1000Hz) {
    pedals->setReportTiming(&f.clock, 1, false);
    f.clock.setRestsTakeTime(true);
    std::atomic<std::uint32_t> spikeAt{0};
    pedals->setMotion([&spikeAt](std::uint32_t at) {
        return std::array<double, 3>{at == spikeAt.load() ? 0.9 : 0.5, 0.02, 0.04};
    });
    unplugAndReplug();  // the new rate from the stream's start
    key(kKeyF9);
    clickAt(layout::kCalibrateTab);
    clickAt(layout::kGuideNextButton);  // Start
    f.window.runFor(2100);
    ASSERT_EQ(f.shown().panel.guide.step, kGuidePressClutch);
    f.window.runFor(100);
    const std::int32_t held = f.live().axisPositions[0];
    EXPECT_EQ(f.shown().panel.guide.high, held);
    spikeAt = f.clock.now() + 37;
    std::int32_t shown = 0;
    for (int i = 0; i < 200; ++i) {
        f.window.runFor(1);
        shown = std::max(shown, f.live().axisPositions[0]);
    }
    EXPECT_EQ(shown, held);  // never the latest report at any moment
    EXPECT_GT(f.shown().panel.guide.high, held + 20000);
    pedals->setMotion(nullptr);
    f.clock.setRestsTakeTime(false);
}

// Where the dialog has no way to see what games read, the Games page says so and offers
// nothing to press; the brake force in words gives way to it.
TEST_F(Panel, GamesPageWithoutAnInputStack) {
    key(kKeyF9);
    clickAt(layout::kGamesTab);
    const GamesInputs g = f.shown().panel.games;
    EXPECT_EQ(f.shown().panel.page, layout::kGamesPage);
    EXPECT_EQ(g.verdict, "What games read cannot be seen here.");
    EXPECT_FALSE(g.offersFix || g.canFix || g.canCheck || g.byPedal);
    EXPECT_EQ(f.view().panelControlAt(layout::kGamesCheckButton.left + 4, layout::kGamesCheckButton.top + 4, f.shown()),
              layout::kGamesCheckControl);
    EXPECT_FALSE(CalibrationView::panelControlEnabled(f.shown().panel, layout::kGamesCheckControl));
}

// Where games read the set through the system's game-controller API (Windows): the doctor's
// verdict on its defaults, each pedal as it gives it to games now (by name where the report's
// places are not known), no per-plug fix.
TEST(GamesPage, ThroughTheGameControllerApi) {
    struct Controllers final : GameControllerApi {
        std::vector<ControllerValue> values;
        bool list(std::vector<GameControllerFacts>& out, std::string&) override {
            ControllerAxis x;
            x.name = "X Axis";
            x.usagePage = 1;
            x.usage = 0x30;
            x.maximum = 65535;
            x.deadZone = 550;
            out = {{SUPPORTED_VIDPID, "Pedals", "driving controller", {x}, ""}};
            return true;
        }
        bool read(std::uint32_t identity, std::vector<ControllerValue>& out, std::string& why) override {
            out = values;
            if (identity == SUPPORTED_VIDPID && !values.empty()) return true;
            why = "DirectInput cannot read the set (error 0x8007001e)";
            return false;
        }
    } controllers;
    // Gas, clutch and brake at bytes 8, 10 and 12 of the report.
    controllers.values = {{"X Axis", 3932, 0, 65535, 56, 16}, {"Y Axis", 0, 0, 65535, 72, 16}, {"Z Axis", 65535, 0, 65535, 88, 16}};
    test::DialogFixture f;
    f.games = {nullptr, &f.backend, &controllers};
    f.plugPedals();
    ASSERT_TRUE(f.connect());
    f.window.keyDown(kKeyF9);
    f.window.runFor(40);
    f.click(test::centreOf(layout::kGamesTab).x, test::centreOf(layout::kGamesTab).y);
    f.window.runFor(200);
    GamesInputs g = f.shown().panel.games;
    EXPECT_EQ(g.verdict, "Games may not read the pedals as set.");
    EXPECT_EQ(g.finding.rfind("A game that keeps these values sees that stretch", 0), 0u) << g.finding;
    EXPECT_NE(g.finding.find("Fix: set the dead zone to 0"), std::string::npos) << g.finding;
    EXPECT_FALSE(g.offersFix || g.canFix);
    EXPECT_TRUE(g.byPedal && g.throughApi);
    EXPECT_EQ(g.pedals, (std::array<std::array<std::int32_t, 3>, 3>{{{0, -1, -1}, {100, -1, -1}, {6, -1, -1}}}));
    EXPECT_EQ(g.note, "");
    controllers.values[1].value = 32768;
    f.window.runFor(MainWindow::kGamesReadMs + 40);
    EXPECT_EQ(f.shown().panel.games.pedals[0][0], 50);
    controllers.values[2].bits = 0;  // the brake's place not known
    f.window.runFor(MainWindow::kGamesReadMs + 40);
    EXPECT_EQ(f.shown().panel.games.pedals[1][0], -1);
    EXPECT_EQ(f.shown().panel.games.note, "DirectInput gives games no axis from the brake's value.");
    for (ControllerValue& v : controllers.values) v.bits = 0;  // no place known: each axis by its name
    f.window.runFor(MainWindow::kGamesReadMs + 40);
    g = f.shown().panel.games;
    EXPECT_FALSE(g.byPedal);
    EXPECT_EQ(g.values, "DirectInput gives games: X Axis 6 %, Y Axis 50 %, Z Axis 100 %.");
    controllers.values.clear();
    f.window.runFor(MainWindow::kGamesReadMs + 40);
    g = f.shown().panel.games;
    EXPECT_EQ(g.values, "");
    EXPECT_EQ(g.note, "DirectInput cannot read the set (error 0x8007001e).");
}

TEST_F(Panel, GuidedCalibration) {
    key(kKeyF9);
    clickAt(layout::kCalibrateTab);
    ASSERT_EQ(f.shown().panel.page, layout::kCalibratePage);
    const DeadZones before = f.editor().settings().values.deadZones;
    const int writes = test::countExchanges(*pedals, 'S');
    pedals->setPedals(0.03, 0.02, 0.04);
    clickAt(layout::kGuideNextButton);  // Start
    EXPECT_EQ(f.shown().panel.guide.step, kGuideRest);
    f.window.runFor(1000);
    EXPECT_GE(f.shown().panel.guide.progress, 50);
    EXPECT_LE(f.shown().panel.guide.progress, 55);
    EXPECT_FALSE(f.shown().panel.guide.canNext);  // the rest takes its two seconds
    f.window.runFor(1040);
    ASSERT_EQ(f.shown().panel.guide.step, kGuidePressClutch);
    const LiveValues rest = f.live();
    pedals->setPedals(0.96, 0.02, 0.04);
    f.window.runFor(100);
    EXPECT_EQ(f.shown().panel.guide.high, f.live().axisPositions[0]);
    const std::int32_t clutchFull = f.live().axisPositions[0];
    clickAt(layout::kGuideNextButton);
    pedals->setPedals(0.03, 0.95, 0.04);
    f.window.runFor(100);
    clickAt(layout::kGuideNextButton);
    pedals->setPedals(0.03, 0.02, 0.05);  // the gas barely moves
    f.window.runFor(100);
    clickAt(layout::kGuideNextButton);
    ASSERT_EQ(f.shown().panel.guide.step, kGuideProposal);
    const DeadZones proposed = f.editor().settings().values.deadZones;
    // 3 % of the travel beyond the rest and the full press, as the set holds it (its steps are
    // coarser than a unit: the brake's some 14).
    EXPECT_NEAR(proposed[DeadZone::ClutchBeginning], rest.axisPositions[0] + 1966, 16);
    EXPECT_NEAR(proposed[DeadZone::ClutchEnd], 65535 - clutchFull + 1966, 16);
    EXPECT_NEAR(proposed[DeadZone::BrakeBeginning], rest.axisPositions[1] + 1966, 16);
    EXPECT_EQ(proposed, heldAs(f.session().block(), proposed, f.session().limits()));
    EXPECT_EQ(proposed[DeadZone::GasBeginning], before[DeadZone::GasBeginning]);
    EXPECT_EQ(proposed[DeadZone::GasEnd], before[DeadZone::GasEnd]);
    EXPECT_NE(f.shown().panel.guide.text.find("Gas: did not move"), std::string::npos);
    clickAt(layout::kMarginUp);  // 4 %: the proposal follows
    EXPECT_NEAR(f.editor().settings().values.deadZones[DeadZone::ClutchBeginning], rest.axisPositions[0] + 2621, 16);
    clickAt(layout::kMarginDown);
    EXPECT_EQ(f.editor().settings().values.deadZones, proposed);
    EXPECT_EQ(test::countExchanges(*pedals, 'S'), writes);  // nothing written yet

    clickAt(layout::kGuideNextButton);  // Done: the proposal stays for Apply
    EXPECT_EQ(f.shown().panel.guide.step, kGuideOff);
    f.click(test::kApplyButton.x, test::kApplyButton.y);
    unplugAndReplug();
    EXPECT_EQ(f.editor().settings().values.deadZones, proposed);

    // Cancel in the middle puts back what the screen showed.
    const DeadZones applied = f.editor().settings().values.deadZones;
    clickAt(layout::kGuideNextButton);
    f.window.runFor(2100);
    clickAt(layout::kGuideNextButton);
    clickAt(layout::kGuideCancelButton);
    EXPECT_EQ(f.shown().panel.guide.step, kGuideOff);
    EXPECT_EQ(f.editor().settings().values.deadZones, applied);
    EXPECT_FALSE(f.editor().settings().settingsChanged);

    // Unplugged at a proposal: it stays as it was, and the margin, with no set to propose for, is not offered.
    clickAt(layout::kGuideNextButton);
    f.window.runFor(2100);
    for (int i = 0; i < 3; ++i) clickAt(layout::kGuideNextButton);
    ASSERT_EQ(f.shown().panel.guide.step, kGuideProposal);
    const DeadZones again = f.editor().settings().values.deadZones;
    const std::string text = f.shown().panel.guide.text;
    pedals->setPlugged(false);
    f.window.postDeviceChange();
    f.window.runFor(1000);
    EXPECT_FALSE(CalibrationView::panelControlEnabled(f.shown().panel, layout::kMarginUpControl));
    EXPECT_FALSE(CalibrationView::panelControlEnabled(f.shown().panel, layout::kMarginDownControl));
    clickAt(layout::kMarginUp);
    EXPECT_EQ(f.shown().panel.guide.text, text);
    EXPECT_EQ(f.editor().settings().values.deadZones, again);
}

}  // namespace
}  // namespace zentrove

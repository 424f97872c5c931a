// The window's Apply and Reset to Factory against the simulated set: what the set receives,
// what the screen and its message boxes say, the backups before each write, the set's locks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "support/TestSupport.h"
#include "view/Layout.h"
#include "app/files/Backups.h"
#include "pedalset/Apply.h"
#include "pedalset/Exchanges.h"
#include "pedalset/SettingsRead.h"
#include "platform/SetLock.h"

namespace zentrove {
namespace {

using B = CalibrationBlock;

// The dialog connected to the simulated set, with an edited clutch beginning dead zone.
struct Applying : ::testing::Test {
    test::DialogFixture f;
    std::shared_ptr<SimulatedPedalSet> pedals;
    Editor* editor = nullptr;

    void connect() {
        ASSERT_TRUE(f.connect());
        editor = &f.editor();
    }
    void SetUp() override { pedals = f.plugPedals(); }
    void editClutchBeginning(int y = 200) {
        f.drag(290, 287, 290, y);
        f.window.mouseMove(100, 100, false);
        f.window.runFor(20);
    }
    void click(int x, int y) { f.click(x, y); }
    void unplugAndReplug() { f.unplugAndReplug(*pedals); }
    void clickApply() { click(test::kApplyButton.x, test::kApplyButton.y); }
    // One dead zone on the screen set as a test needs it, the edit flag as it was.
    void setDeadZone(DeadZone z, std::int32_t value) {
        DeadZones deadZone = editor->settings().values.deadZones;
        deadZone[z] = value;
        editor->setDeadZones(deadZone, editor->settings().settingsChanged);
    }
    int count(char kind, int command = -1, int payload = -1) { return test::countExchanges(*pedals, kind, command, payload); }
    // After a failed apply: no "Applied!", no UNPLUG screen, Apply still enabled, the set on
    // the calibration it ran on.
    void expectNothingClaimsSuccess() {
        EXPECT_EQ(f.applyTime(), 0u);
        EXPECT_FALSE(editor->settings().settingsApplied);
        EXPECT_EQ(pedals->calibrationId(), 0);
        f.window.mouseMove(100, 100, false);
        f.window.runFor(1200);
        EXPECT_NE(f.window.lastFrame().at(635, 65), rgb(0, 0, 0));  // the legend: graphs shown
        EXPECT_EQ(f.looks().apply, 1);                     // "Apply", enabled
    }
    std::vector<std::string> texts() {
        std::vector<std::string> t;
        for (const auto& b : f.window.boxes()) t.push_back(b.text);
        return t;
    }
};

TEST_F(Applying, SuccessfulApplyThenUnplugAndReplugShowsTheValues) {
    connect();
    editClutchBeginning();
    const std::int32_t edited = editor->settings().values.deadZones[DeadZone::ClutchBeginning];
    ASSERT_EQ(edited, 90 * 256);
    pedals->clearExchanges();
    clickApply();
    EXPECT_TRUE(f.window.boxes().empty()) << testing::PrintToString(texts());
    EXPECT_EQ(count('S', feature::kCmdWriteBlock), 1);
    // Both chunks verified, then read again by the settings read of the echo step.
    EXPECT_EQ(count('S', feature::kCmdSelect, feature::kAddrUserBlockTail), 2);
    EXPECT_EQ(pedals->calibrationId(), 1);
    EXPECT_EQ(pedals->manufacturingByte(), 0x22);
    EXPECT_EQ(count('O'), 1);  // echoed at the first attempt
    EXPECT_NE(f.applyTime(), 0u);
    EXPECT_TRUE(editor->settings().settingsApplied);

    f.window.runFor(1200);
    const Raster& frame = f.window.lastFrame();
    EXPECT_EQ(frame.at(635, 65), rgb(0, 0, 0));  // no legend: the UNPLUG screen
    EXPECT_EQ(f.buttonStates().apply, 0);
    EXPECT_EQ(f.buttonStates().factory, 0);

    pedals->setPlugged(false);
    f.window.postDeviceChange();
    f.window.runFor(1000);
    EXPECT_EQ(f.applyTime(), 0u);
    pedals->setPlugged(true);
    f.window.postDeviceChange();
    f.window.runFor(1500);
    ASSERT_TRUE(f.connected());
    EXPECT_FALSE(f.shown().onFactoryCalibration);
    EXPECT_NEAR(editor->settings().values.deadZones[DeadZone::ClutchBeginning], edited, 70);  // read back from the user block
    EXPECT_FALSE(editor->settings().settingsApplied);
}

// Before each write the calibration the set ran on is saved; nothing is saved when nothing is
// written; where no backup can be written, nothing is written unless the user says so.
TEST_F(Applying, BackupsBeforeEachWrite) {
    const auto home = std::filesystem::temp_directory_path() / ("zentrove-backups-" + std::to_string(getpid()));
    std::filesystem::remove_all(home);
    f.stateHome = home.string();
    connect();
    const std::string folder = backupFolder(f.stateHome, f.shown().facts.serialText());
    const CalibrationBlock factory = pedals->block(feature::kAddrFactoryBlock);
    editClutchBeginning();
    f.window.leftDown(test::kApplyButton.x, test::kApplyButton.y);  // a press without its release writes nothing
    EXPECT_TRUE(listBackups(folder).empty());
    f.window.leftUp(100, 100);
    clickApply();
    ASSERT_EQ(listBackups(folder).size(), 1u);
    std::string error;
    auto read = [&](const std::string& path) {
        std::ifstream in(path);
        return parseBackup(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), error);
    };
    const auto beforeApply = read(listBackups(folder)[0]);
    ASSERT_TRUE(beforeApply) << error;
    EXPECT_EQ(beforeApply->block, factory);  // the set ran on its factory calibration
    EXPECT_EQ(beforeApply->calibrationId, 0);
    EXPECT_EQ(beforeApply->manufacturing, 0x12);
    EXPECT_EQ(beforeApply->serial, "19-38-12345-678901-8");
    EXPECT_EQ(beforeApply->firmware, "1.05");

    unplugAndReplug();
    click(test::kFactoryButton.x, test::kFactoryButton.y);  // Reset to Factory, from the user calibration just applied
    ASSERT_EQ(listBackups(folder).size(), 2u);
    const auto beforeReset = read(listBackups(folder)[0]);
    ASSERT_TRUE(beforeReset) << error;
    EXPECT_EQ(beforeReset->calibrationId, 1);
    EXPECT_EQ(beforeReset->block, pedals->block(feature::kAddrUserBlock));

    // A state folder that cannot be made: no write without a backup unless the user says so,
    // asked naming why.
    std::filesystem::remove_all(home);
    std::ofstream(home.string()) << "not a folder";
    unplugAndReplug();
    editClutchBeginning(150);
    pedals->clearExchanges();
    f.window.answerNext(1);  // Cancel
    clickApply();
    ASSERT_EQ(f.window.questions().size(), 1u);
    EXPECT_NE(f.window.questions()[0].text.find("No backup of what the pedal set runs on could be saved ("),
              std::string::npos)
        << f.window.questions()[0].text;
    EXPECT_EQ(count('S', feature::kCmdWriteBlock), 0);
    EXPECT_EQ(f.applyTime(), 0u);
    f.window.answerNext(0);  // Write
    clickApply();
    EXPECT_EQ(f.window.questions().size(), 2u);
    EXPECT_EQ(count('S', feature::kCmdWriteBlock), 1);
    std::filesystem::remove_all(home);
}

// The Page keys, like the drag, stop where the set still holds the value: clutch beginning pushed
// past 100 % with an end of 3 % is applied as shown, and read back as shown.
TEST_F(Applying, KeysStopWhereTheSetHoldsAndWhatIsAppliedReadsBackAsShown) {
    connect();
    click(290, 287);  // selects the clutch's beginning handle
    ASSERT_EQ(editor->selected(), Setting::ClutchBeginning);
    setDeadZone(DeadZone::ClutchEnd, 3 * 65535 / 100);
    for (int i = 0; i < 20; ++i) f.window.keyDown(kKeyPageUp);
    const auto shown = editor->settings().values.deadZones;
    EXPECT_LE(shown[DeadZone::ClutchBeginning], 65536 - 165 - shown[DeadZone::ClutchEnd]);
    pedals->clearExchanges();
    clickApply();
    EXPECT_TRUE(f.window.boxes().empty()) << testing::PrintToString(texts());
    ASSERT_EQ(count('S', feature::kCmdWriteBlock), 1);
    unplugAndReplug();
    EXPECT_EQ(editor->settings().values.deadZones, shown);
}

// What the set could not hold is not written, whatever put it on the screen.
TEST_F(Applying, ValuesTheSetCannotHoldAreNotWritten) {
    connect();
    editClutchBeginning();
    setDeadZone(DeadZone::ClutchEnd, 0);
    setDeadZone(DeadZone::ClutchBeginning, 65371);
    pedals->clearExchanges();
    clickApply();
    ASSERT_EQ(f.window.boxes().size(), 1u);
    EXPECT_NE(f.window.boxes()[0].text.find("The clutch beginning dead zone of 99.7% cannot be stored in the device"),
              std::string::npos)
        << f.window.boxes()[0].text;
    EXPECT_NE(f.window.boxes()[0].text.find("The nearest value it can hold is 99.3%"), std::string::npos);
    EXPECT_EQ(count('S', feature::kCmdWriteBlock), 0);
    expectNothingClaimsSuccess();
}

// Another program holds the set when the window starts: a command of this user (its lock file),
// or any process by the set's own lock, whatever its lock folder. The window sends the set
// nothing until it is free, then connects and shows what the other one wrote meanwhile.
TEST(WindowLock, TheWindowTalksToTheSetOnlyOnceItHoldsItsLocks) {
    const auto runDir = std::filesystem::temp_directory_path() / ("zentrove-apply-lock-" + std::to_string(getpid()));
    for (const bool byLockFile : {true, false}) {
        SCOPED_TRACE(byLockFile ? "the lock file" : "the set's own lock");
        std::filesystem::remove_all(runDir);
        std::filesystem::create_directories(runDir);
        std::filesystem::permissions(runDir, std::filesystem::perms::owner_all);
        test::DialogFixture f;
        auto pedals = f.plugPedals();
        f.lockDir = runDir.string();
        std::optional<SetLock::Result> fileLock;
        std::shared_ptr<HidDevice> other;
        if (byLockFile) {
            fileLock = SetLock::acquire(f.lockDir, "sim:/pedals0", "zentrove import");
            ASSERT_NE(fileLock->lock, nullptr) << fileLock->why;
        } else {
            other = f.backend.open("sim:/pedals0");
            ASSERT_TRUE(other->lock(true));
        }
        pedals->clearExchanges();
        EXPECT_FALSE(f.connect());
        f.window.runFor(3000);
        EXPECT_FALSE(f.connected());
        EXPECT_TRUE(pedals->exchanges().empty());
        EXPECT_TRUE(f.window.boxes().empty());  // a command's moment is not told
        // Held on (a second window): told once, in a box, who holds it.
        f.window.runFor(12000);
        ASSERT_EQ(f.window.boxes().size(), 1u);
        EXPECT_EQ(f.window.boxes()[0].text.rfind("The pedal set is in use by another program (", 0), 0u);
        EXPECT_NE(f.window.boxes()[0].text.find(byLockFile ? "zentrove import" : "another handle of the set"),
                  std::string::npos)
            << f.window.boxes()[0].text;
        EXPECT_TRUE(pedals->exchanges().empty());

        // The other one writes and lets go: the window connects within a second and reads it.
        CalibrationBlock written = SimulatedPedalSet::factoryCalibration();
        written.setU16(CalibrationBlock::kClutchBeginning, 300);
        pedals->setBlock(feature::kAddrUserBlock, written);
        pedals->setCalibrationId(1);
        fileLock.reset();
        other.reset();
        f.window.runFor(1500);  // the next attempt within a second, then the settings read
        ASSERT_TRUE(f.connected());
        EXPECT_EQ(f.editor().settings().values.deadZones, deriveSettings(written, f.session().probe().factoryBrakeScale).deadZones);
        EXPECT_TRUE(SetLock::acquire(f.lockDir, "sim:/pedals0", "zentrove import").inUse);  // the window has both
        EXPECT_FALSE(f.backend.open("sim:/pedals0")->lock(false));
        EXPECT_EQ(f.window.boxes().size(), 1u);
        f.dlg.reset();
    }
    std::filesystem::remove_all(runDir);
}

// A lock folder that cannot be used: the window connects and shows the set, and a write says why
// nothing is written, and writes nothing.
TEST(WindowLock, WithoutAUsableLockFolderTheWindowWritesNothing) {
    const auto file = std::filesystem::temp_directory_path() / ("zentrove-no-lock-folder-" + std::to_string(getpid()));
    std::ofstream(file) << "x";
    test::DialogFixture f;
    auto pedals = f.plugPedals();
    f.lockDir = file.string();
    ASSERT_TRUE(f.connect());
    f.drag(290, 287, 290, 200);
    f.window.mouseMove(100, 100, false);
    pedals->clearExchanges();
    f.click(test::kApplyButton.x, test::kApplyButton.y);
    ASSERT_EQ(f.window.boxes().size(), 1u);
    EXPECT_EQ(f.window.boxes()[0].text.rfind("Nothing was written: ", 0), 0u) << f.window.boxes()[0].text;
    EXPECT_TRUE(pedals->exchanges().empty());
    EXPECT_EQ(pedals->calibrationId(), 0);
    f.dlg.reset();
    std::filesystem::remove(file);
}

// Another program wrote to the set while the window was connected (one that takes no lock): an
// Apply that changed only the brake force writes nothing, and the screen takes the set's values.
TEST_F(Applying, AnotherWritersChangeIsShownNotUndone) {
    connect();
    const CalibrationBlock shown = f.session().block();
    const Rect thumb = layout::sliderThumb(editor->settings().values.brakeForce);  // the brake-force slider only
    f.drag((thumb.left + thumb.right) / 2, 356, (thumb.left + thumb.right) / 2 - 60, 356);
    f.window.mouseMove(100, 100, false);
    f.window.runFor(20);
    ASSERT_TRUE(editor->settings().settingsChanged);
    CalibrationBlock theirs = shown;
    theirs.setU16(CalibrationBlock::kClutchBeginning, 300);
    pedals->setBlock(feature::kAddrUserBlock, theirs);
    pedals->setCalibrationId(1);
    pedals->clearExchanges();
    clickApply();
    EXPECT_EQ(texts(), (std::vector<std::string>{"The pedal set's settings were changed by another program.\n"
                                                 "Nothing was written; the window now shows the set's values."}));
    EXPECT_EQ(count('S', feature::kCmdWriteBlock) + count('S', feature::kCmdSetCalibration), 0);
    EXPECT_EQ(pedals->block(feature::kAddrUserBlock), theirs);
    EXPECT_EQ(editor->settings().values.deadZones, deriveSettings(theirs, f.session().probe().factoryBrakeScale).deadZones);
    EXPECT_FALSE(editor->settings().settingsChanged);
    f.window.runFor(100);
    EXPECT_EQ(editor->settings().values.brakeForce, f.live().brakeForce);  // the slider follows the set again
}

// Closing the window with edits not applied asks first: Cancel keeps the window and the edit,
// Discard closes without a write, Apply writes and then closes; a write that does not go
// through keeps the window open; no box to ask in closes as before. Nothing is asked without
// an edit, or with the handle dragged back to where the set has it.
struct CloseCase {
    const char* name;
    bool edit, dragBack, faulty;
    int answer;  // -1: no box could be shown
    bool asked, closed, written;
};
struct ClosingWithEdits : Applying, ::testing::WithParamInterface<CloseCase> {};

TEST_P(ClosingWithEdits, AsksAndDoesWhatTheAnswerSays) {
    const CloseCase& c = GetParam();
    connect();
    const CalibrationBlock before = pedals->block(feature::kAddrUserBlock);
    if (c.edit) editClutchBeginning();
    if (c.dragBack) editor->setDeadZones(f.session().settings().derived.deadZones, true);  // still "changed"
    if (c.faulty) {
        SimulatedPedalSet::Faults faults;
        faults.corruptWriteBack = true;
        pedals->setFaults(faults);
    }
    f.window.answerNext(c.answer);
    f.window.close();
    ASSERT_EQ(f.window.questions().size(), c.asked ? 1u : 0u);
    if (c.asked) {
        EXPECT_EQ(f.window.questions()[0].text, kUnappliedQuestion);
        EXPECT_EQ(f.window.questions()[0].buttons, (std::vector<std::string>{"Apply", "Discard", "Cancel"}));
    }
    EXPECT_EQ(f.window.ended(), c.closed);
    if (!c.faulty) {
        EXPECT_EQ(pedals->block(feature::kAddrUserBlock) != before, c.written);
    }
    EXPECT_EQ(pedals->calibrationId(), c.written ? 1 : 0);
    if (!c.closed) {
        EXPECT_EQ(editor->settings().values.deadZones[DeadZone::ClutchBeginning], 90 * 256);  // the edit stays
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ClosingWithEdits,
    ::testing::Values(CloseCase{"NoEdit", false, false, false, 0, false, true, false},
                      CloseCase{"DraggedBack", true, true, false, 0, false, true, false},
                      CloseCase{"Cancel", true, false, false, 2, true, false, false},
                      CloseCase{"Discard", true, false, false, 1, true, true, false},
                      CloseCase{"Apply", true, false, false, 0, true, true, true},
                      CloseCase{"ApplyNotTaken", true, false, true, 0, true, false, false},
                      CloseCase{"NoBox", true, false, false, -1, true, true, false}),
    [](const auto& p) { return std::string(p.param.name); });

// A write the set does not take: the first chunk does not read back as written, or the switch
// to the user calibration is ignored. Each is told, nothing after it is sent, the set runs on
// what it ran on, the screen keeps the edit and claims no success, and a second try without the
// fault goes through.
struct NotTaken {
    const char* name;
    bool corruptWriteBack, idSwitchIgnored;
    const char* message;
};
struct ApplyNotTaken : Applying, ::testing::WithParamInterface<NotTaken> {};

TEST_P(ApplyNotTaken, IsToldAndTheEditStaysForASecondTry) {
    const NotTaken& c = GetParam();
    connect();
    editClutchBeginning();
    const CalibrationBlock asRead = f.session().block();
    SimulatedPedalSet::Faults faults;
    faults.corruptWriteBack = c.corruptWriteBack;
    faults.idSwitchIgnored = c.idSwitchIgnored;
    pedals->setFaults(faults);
    pedals->clearExchanges();
    clickApply();
    EXPECT_EQ(texts(), (std::vector<std::string>{c.message}));
    EXPECT_EQ(f.window.boxes()[0].icon, MessageIcon::Error);
    if (c.corruptWriteBack) {
        EXPECT_EQ(count('S', feature::kCmdSelect, feature::kAddrUserBlockTail), 0);  // 0x67 skipped
        EXPECT_EQ(count('S', feature::kCmdSetCalibration), 0);
    }
    EXPECT_EQ(pedals->manufacturingByte(), 0x12);  // unchanged
    EXPECT_EQ(count('O'), 0);                       // nothing was applied: no echo
    EXPECT_EQ(f.session().block(), asRead);         // not the factory chunk of a switch's read
    expectNothingClaimsSuccess();

    EXPECT_EQ(editor->settings().values.deadZones[DeadZone::ClutchBeginning], 90 * 256);
    pedals->setFaults({});
    clickApply();
    EXPECT_EQ(texts().size(), 1u);
    EXPECT_EQ(pedals->calibrationId(), 1);
    EXPECT_NE(f.applyTime(), 0u);
    EXPECT_TRUE(editor->settings().settingsApplied);
}

INSTANTIATE_TEST_SUITE_P(Applying, ApplyNotTaken,
                         ::testing::Values(NotTaken{"FirstChunkNotVerified", true, false,
                                                    "ERROR: Failed to write calibration data."},
                                           NotTaken{"SwitchIgnored", false, true,
                                                    "ERROR: Failed to set Calibration ID to User-Setting."}),
                         [](const auto& p) { return std::string(p.param.name); });

// Changing only the brake force, applying, unplugging and plugging in again, four times: the
// set's brake minimum and dead zones stay where they were, and so does what the screen shows.
TEST_F(Applying, RepeatedAppliesLeaveWhatWasNotEdited) {
    CalibrationBlock user = SimulatedPedalSet::factoryCalibration();
    user.setU16(B::kBrakeBeginning, 200);  // 20 % of the factory span
    user.setU16(B::kBrakeMinimum, 4000 + 7200);
    pedals->setBlock(feature::kAddrUserBlock, user);
    pedals->setCalibrationId(1);
    connect();
    const auto deadZones = editor->settings().values.deadZones;
    ASSERT_EQ(deadZones[DeadZone::BrakeBeginning], 13107);
    for (int round = 0; round < 4; ++round) {
        const std::int32_t force = 30 + 10 * round;
        editor->putEdit({editor->settings().values.deadZones, force});
        clickApply();
        ASSERT_TRUE(f.window.boxes().empty()) << round;
        CalibrationBlock expected = user;
        expected.setU8(B::kBrakeForce, static_cast<std::uint8_t>(force));
        EXPECT_EQ(pedals->block(feature::kAddrUserBlock), expected) << round;
        unplugAndReplug();
        ASSERT_TRUE(f.connected());
        EXPECT_EQ(editor->settings().values.deadZones, deadZones) << round;
    }
}

// A set that holds a pair over the limit (32768 and 32603 asked, 65373 as it rounded them):
// the window's Apply of the brake force alone writes, and keeps the pair as the set held it.
TEST_F(Applying, TheBrakeForceAloneGoesToASetHoldingAPairOverTheLimit) {
    CalibrationBlock stuck = SimulatedPedalSet::factoryCalibration();
    const float fbs = stuck.f32(B::kBrakeScale);
    const DerivedSettings d = deriveSettings(stuck, fbs);
    rebuildCalibrationBlock(stuck, {{32768, 32603, 0, 0, 0}, 60}, d.axisMin, d.axisMax, fbs);
    pedals->setBlock(feature::kAddrUserBlock, stuck);
    pedals->setCalibrationId(1);
    connect();
    const DeadZones held = editor->settings().values.deadZones;
    ASSERT_GT(held.pairTotal(DeadZone::ClutchBeginning), kPairLimit);
    editor->putEdit({held, 30});
    clickApply();
    EXPECT_TRUE(f.window.boxes().empty()) << testing::PrintToString(texts());
    CalibrationBlock expected = stuck;
    expected.setU8(B::kBrakeForce, 30);
    EXPECT_EQ(pedals->block(feature::kAddrUserBlock), expected);
}

TEST_F(Applying, DeviceThatNeverEchoes) {
    connect();
    editClutchBeginning();
    SimulatedPedalSet::Faults faults;
    faults.noEcho = true;
    pedals->setFaults(faults);
    pedals->clearExchanges();
    clickApply();
    EXPECT_EQ(count('O'), 6);
    // The read before the write, and one between each two of the six tries.
    EXPECT_EQ(count('S', feature::kCmdSession, feature::kSessionOpen), 7);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Failed to write calibration!"}));
    EXPECT_EQ(f.window.boxes()[0].icon, MessageIcon::None);
    EXPECT_TRUE(editor->settings().settingsApplied);  // "Applied!": the set holds and runs the block
    EXPECT_EQ(pedals->calibrationId(), 1);
    EXPECT_NE(f.applyTime(), 0u);
    f.window.runFor(20);
    EXPECT_EQ(f.looks().apply, 0);
}

// The echo by the set's output report length: one shorter than the input report carries what
// fits of it, zero-padded, and is confirmed; none, or one too short for the settings, skips the
// echo (no "Applied!", no settings read after it).
TEST_F(Applying, TheEchoByTheOutputReportsLength) {
    for (const std::uint16_t length : {std::uint16_t{48}, std::uint16_t{0}, std::uint16_t{20}}) {
        SCOPED_TRACE(length);
        pedals->setCaps({64, length, 64});
        if (editor == nullptr) {
            connect();
        } else {  // back on the factory calibration, the handle where the drag starts
            pedals->setCalibrationId(0);
            unplugAndReplug();
        }
        ASSERT_NE(editor->settings().values.deadZones[DeadZone::ClutchBeginning], 90 * 256);
        editClutchBeginning();
        ASSERT_EQ(editor->settings().values.deadZones[DeadZone::ClutchBeginning], 90 * 256);
        pedals->clearExchanges();
        clickApply();
        EXPECT_TRUE(f.window.boxes().empty());
        const auto exchanges = pedals->exchanges();
        const auto echo = std::find_if(exchanges.begin(), exchanges.end(), [](const auto& e) { return e.kind == 'O'; });
        if (length == 48) {
            ASSERT_NE(echo, exchanges.end());
            ASSERT_EQ(echo->bytes.size(), 48u);
            const auto input = pedals->inputReport();
            for (std::size_t j = 31; j <= 36; ++j) EXPECT_EQ(echo->bytes[j], input[j + 11]) << j;
            for (std::size_t j = 37; j < 48; ++j) EXPECT_EQ(echo->bytes[j], 0) << j;
            EXPECT_TRUE(editor->settings().settingsApplied);
        } else {
            EXPECT_EQ(echo, exchanges.end());
            EXPECT_FALSE(editor->settings().settingsApplied);
            EXPECT_EQ(editor->settings().values.deadZones[DeadZone::ClutchBeginning], 90 * 256);  // no settings read followed
        }
    }
}

// Reset to Factory from the user calibration: the set runs on its factory calibration at once
// and the screen says so; a switch the set ignores is told, the set left as it was.
struct ResetToFactory : Applying, ::testing::WithParamInterface<bool> {};

TEST_P(ResetToFactory, RunsOnTheFactoryCalibrationOrSaysItDoesNot) {
    const bool ignored = GetParam();
    pedals->setCalibrationId(1);
    pedals->setManufacturingByte(0x22);
    connect();
    ASSERT_FALSE(f.shown().onFactoryCalibration);
    SimulatedPedalSet::Faults faults;
    faults.idSwitchIgnored = ignored;
    pedals->setFaults(faults);
    click(test::kFactoryButton.x, test::kFactoryButton.y);
    if (ignored) {
        EXPECT_EQ(texts(), (std::vector<std::string>{"ERROR: Failed to set back Calibration ID to Factory Settings."}));
        EXPECT_EQ(pedals->calibrationId(), 1);
        EXPECT_EQ(pedals->manufacturingByte(), 0x22);
    } else {
        EXPECT_TRUE(f.window.boxes().empty());
        EXPECT_EQ(pedals->calibrationId(), 0);
        EXPECT_EQ(pedals->manufacturingByte(), 0x62);
        EXPECT_TRUE(f.shown().onFactoryCalibration);
    }
    EXPECT_NE(f.applyTime(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Applying, ResetToFactory, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "SwitchIgnored" : "SwitchTaken"; });

TEST_F(Applying, Gates) {
    connect();
    editClutchBeginning();
    pedals->clearExchanges();
    // Release after a drag that started on a handle, over Apply: only the drag ends.
    f.window.mouseMove(290, 200, false);
    f.window.leftDown(290, 200);
    f.window.mouseMove(300, 150, true);
    f.window.leftUp(test::kApplyButton.x, test::kApplyButton.y);
    // Press on Apply, release over the factory button.
    f.window.mouseMove(test::kApplyButton.x, test::kApplyButton.y, false);
    f.window.runFor(20);
    f.window.leftDown(test::kApplyButton.x, test::kApplyButton.y);
    f.window.leftUp(test::kFactoryButton.x, test::kFactoryButton.y);
    EXPECT_EQ(f.pressedButton(), -1);
    EXPECT_EQ(count('S', feature::kCmdWriteBlock), 0);
    // Press and release over Apply drawn disabled: no press, nothing written.
    editor->setDeadZones(editor->settings().values.deadZones, false);
    f.window.runFor(20);
    EXPECT_EQ(f.looks().apply, 0);
    EXPECT_EQ(f.window.lastFrame().at(629, 340), rgb(72, 72, 72));
    f.window.leftDown(test::kApplyButton.x, test::kApplyButton.y);
    EXPECT_EQ(f.pressedButton(), -1);
    f.window.leftUp(test::kApplyButton.x, test::kApplyButton.y);
    EXPECT_EQ(count('S', feature::kCmdWriteBlock), 0);
    EXPECT_TRUE(f.window.boxes().empty());
}

TEST_F(Applying, UnplugInTheMiddleOfAnApply) {
    connect();
    for (int n : {1, 3, 6}) {
        editClutchBeginning(200 - n);
        SimulatedPedalSet::Faults faults;
        faults.unplugAfter = n;
        pedals->setFaults(faults);
        clickApply();
        EXPECT_FALSE(f.window.boxes().empty()) << n;  // an error, never a silent success
        pedals->setFaults({});
        pedals->setPlugged(true);
        f.window.postDeviceChange();
        f.window.runFor(1500);
        ASSERT_TRUE(f.connected()) << n;
    }
}

}  // namespace
}  // namespace zentrove

// The command line against the simulated set in virtual time: export, edit, import, info; what
// is refused; backups before each write; one writer at a time; list; the demo set's memory.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include "app/files/Backups.h"
#include "app/cli/Commands.h"
#include "app/Doctor.h"
#include "app/files/Profiles.h"
#include "app/files/SettingsFile.h"
#include "app/Demo.h"
#include "pedalset/Apply.h"
#include "pedalset/SettingsRead.h"
#include "platform/SetLock.h"
#include "platform/SystemHelp.h"
#include "support/CommandRig.h"
#include "support/TestSupport.h"

namespace zentrove {
namespace {

// Reads the whole file into one string. A file that cannot be opened gives an empty string and no
// error, so a missing file shows up in the check or the parse that follows, not here.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The rig gets a name built from the running test's own name, so two tests of this suite do not
// share one. googletest sets the current test before it constructs the fixture, which is why the
// name can be asked for this early. The three pedal positions are the ones the round trip below
// expects back from info.
struct Commands : ::testing::Test, test::CommandRig {
    Commands() : CommandRig(std::string("commands-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()) {
        set->setPedals(0.3, 0.5, 0.7);
    }
    // Callers take element 0 as the newest backup and pass it on as a path. The list is read from
    // the disk at each call and returned by value, so an index is good for that moment: after
    // another write, element 0 is a different file. The serial goes in with its "S/N: " prefix
    // here, while the commands print it without.
    std::vector<std::string> backups() {
        return listBackups(backupFolder((dir / "state").string(), "S/N: 19-38-12345-678901-8"));
    }
    // Counts block writes in the set's log of exchanges. The count runs on until clearExchanges,
    // so a test that wants the writes of one command clears the log first or compares with an
    // earlier count.
    int writes() { return test::countExchanges(*set, 'S', feature::kCmdWriteBlock); }
};

TEST_F(Commands, ExportEditImportInfoRoundTrip) {
    const std::string file = (dir / "settings.json").string();
    ASSERT_EQ(run({"export", file}), 0) << err.str();
    EXPECT_TRUE(backups().empty());  // reading writes nothing and backs up nothing
    std::string error;
    auto settings = parseSettingsFile(slurp(file), error);
    ASSERT_TRUE(settings) << error;
    EXPECT_EQ(settings->serial, "19-38-12345-678901-8");
    EXPECT_EQ(settings->settings.brakeForce, 60);
    settings->settings.deadZones[DeadZone::ClutchBeginning] = 9000;  // clutch beginning
    settings->settings.brakeForce = 35;
    std::ofstream(file) << formatSettingsFile(*settings);

    set->clearExchanges();
    ASSERT_EQ(run({"import", file}), 0) << err.str();
    EXPECT_NE(out.str().find("please UNPLUG the device"), std::string::npos) << out.str();
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(test::countExchanges(*set, 'O'), 1);  // the echo, confirmed at once
    EXPECT_EQ(set->calibrationId(), 1);
    ASSERT_EQ(backups().size(), 1u);

    ASSERT_EQ(run({"info", "--json"}), 0) << err.str();
    const auto info = nlohmann::json::parse(out.str());
    EXPECT_EQ(info["calibration"], "user");
    EXPECT_NEAR(info["deadZones"]["clutch"]["beginning"].get<int>(), 9000, 2);
    EXPECT_EQ(info["deadZones"]["clutch"]["end"].get<int>(), settings->settings.deadZones[DeadZone::ClutchEnd]);
    EXPECT_EQ(info["deadZones"]["gas"]["beginning"].get<int>(), settings->settings.deadZones[DeadZone::GasBeginning]);
    EXPECT_EQ(info["brakeForce"], 35);
    // The pedals as the window shows them: decoded with the limits of the settings read, not the
    // provisional ones the reader had at connect.
    EXPECT_NEAR(info["positions"]["clutch"].get<int>(), 0.30 * 65535, 70);
    EXPECT_NEAR(info["positions"]["brake"].get<int>(), 0.50 * 65535, 70);
    EXPECT_NEAR(info["positions"]["gas"].get<int>(), 0.70 * 65535, 70);
    ASSERT_EQ(run({"info"}), 0);
    EXPECT_NE(out.str().find("Calibration in use: user setting"), std::string::npos) << out.str();
}

// A name that is a folder's is refused before anything is made: no folder, no temporary file.
TEST_F(Commands, ExportToAFolderMakesNothing) {
    std::filesystem::create_directories(dir / "there");
    for (const std::string& path : {(dir / "made/").string(), (dir / "there").string(), (dir / "made/.").string(),
                                    (dir / "made/..").string(), (dir / "there/").string()}) {
        EXPECT_EQ(run({"export", path}), 1) << path;
        EXPECT_NE(err.str().find("is a folder"), std::string::npos) << err.str();
        EXPECT_FALSE(std::filesystem::exists(dir / "made")) << path;
        EXPECT_TRUE(std::filesystem::is_empty(dir / "there")) << path;
    }
    EXPECT_TRUE(set->exchanges().empty());  // the set was not even opened
}

TEST_F(Commands, BadSettingsFilesAreRefusedNamingTheFieldAndNothingIsWritten) {
    SettingsFile good;
    good.settings = {{2000, 1000, 3000, 5000, 4000}, 50};
    const std::string valid = formatSettingsFile(good);
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = valid;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    struct Case {
        std::string text, says;
    };
    const Case cases[] = {
        {"this is not json", "not JSON"},
        {"{\"format\": \"other\", \"version\": 1}", "'format'"},
        {replaced("\"brakeForce\": 50", "\"brakeForce\": 101"), "'brakeForce' must be within 0..100"},
        {replaced("\"end\": 1000", "\"end\": 70000"), "'deadZones.clutch.end' must be within 0..65535"},
        {replaced("\"beginning\": 3000", "\"beginning\": -1"), "'deadZones.brake.beginning'"},
        {replaced("\"beginning\": 5000", "\"beginning\": \"5000\""), "'deadZones.gas.beginning' must be a whole number"},
        {replaced("\"beginning\": 5000", "\"start\": 5000"), "'deadZones.gas.beginning' is missing"},
        {replaced("\"serial\": \"\"", "\"serial\": 12"), "'serial' must be a string"},
        {replaced("\"beginning\": 3000", "\"beginning\": 1e400"), "a number beyond what JSON numbers hold"},
        {"{\"format\": \x1b[2J}", "not JSON (parse error at line 1, column 12: syntax error"},  // where it stopped
    };
    const std::string file = (dir / "bad.json").string();
    for (const Case& c : cases) {
        std::ofstream(file) << c.text;
        EXPECT_EQ(run({"import", file}), 1) << c.text;
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        EXPECT_NE(err.str().find("nothing written"), std::string::npos) << err.str();
    }
    EXPECT_TRUE(set->exchanges().empty());  // the set was not even opened
    EXPECT_TRUE(backups().empty());
    EXPECT_EQ(run({"import", (dir / "missing.json").string()}), 1);

    // A file of another set only with --force.
    good.serial = "11-22-33333-444444-5";
    std::ofstream(file) << formatSettingsFile(good);
    EXPECT_EQ(run({"import", file}), 1);
    EXPECT_NE(err.str().find("--force"), std::string::npos) << err.str();
    EXPECT_EQ(writes(), 0);
    EXPECT_EQ(run({"import", file, "--force"}), 0) << err.str();
    EXPECT_EQ(writes(), 1);
}

TEST_F(Commands, BackupsBeforeEachWriteAndRestore) {
    // A copy taken while the set still has its factory values. It serves further down as a block
    // that is known to differ from the user's.
    const CalibrationBlock factory = set->block(feature::kAddrFactoryBlock);
    ASSERT_EQ(run({"export", (dir / "s.json").string()}), 0);
    // Values that read as round percentages: 10 % and 20 % of the travel, 30 % for the gas end.
    nlohmann::json j = nlohmann::json::parse(slurp(dir / "s.json"));
    // On the scale of 65535, 6554 is 10.0 %, 13107 is 20 % and 19661 is 30.0 %. The listing prints
    // one decimal, so these can be looked for as exact text.
    j["deadZones"]["clutch"]["beginning"] = 6554;
    j["deadZones"]["brake"]["beginning"] = 13107;
    j["deadZones"]["gas"]["end"] = 19661;
    j["brakeForce"] = 42;
    std::ofstream(dir / "s.json") << j.dump();
    ASSERT_EQ(run({"import", (dir / "s.json").string()}), 0) << err.str();  // backup 1: factory
    ASSERT_EQ(run({"reset"}), 0) << err.str();                              // backup 2: user
    EXPECT_EQ(set->calibrationId(), 0);
    // Two writing commands, two backups: reset saves the setting in use before it goes back to the
    // factory calibration, just as import does.
    ASSERT_EQ(backups().size(), 2u);
    ASSERT_EQ(run({"backups"}), 0);
    // Each backup with what it holds, the newest (the user setting before the reset) first.
    const std::string listing = out.str();
    // The search begins at the kind of the calibration, so the time stamp before it, which the
    // test does not know, stays out of the comparison.
    const std::size_t newest = listing.find("user     clutch 10.0 / ");
    ASSERT_NE(newest, std::string::npos) << listing;
    // Cut at the line's end, so that the checks below cannot be met by text from the row of the
    // other backup.
    const std::string line = listing.substr(newest, listing.find('\n', newest) - newest);
    EXPECT_NE(line.find(" %  brake 20.0 %  gas "), std::string::npos) << line;
    EXPECT_NE(line.find(" / 30.0 %  force 42  " + backups()[0]), std::string::npos) << line;
    // A smaller offset in the text means listed earlier.
    EXPECT_LT(newest, listing.find("factory  clutch ")) << listing;

    // The newest backup (the user setting before the reset) goes back, after a backup of now.
    const CalibrationBlock user = set->block(feature::kAddrUserBlock);
    // Set directly in the simulation, past the commands, so it makes no backup. Without this
    // change the user block would already equal the backup, and the restore could pass without
    // writing anything.
    set->setBlock(feature::kAddrUserBlock, factory);  // changed meanwhile
    ASSERT_EQ(run({"restore", backups()[0]}), 0) << err.str();
    // The whole block is compared, not just the values the command line shows, and the restore
    // also has to switch the set from the factory calibration back to the user's.
    EXPECT_EQ(set->block(feature::kAddrUserBlock), user);
    EXPECT_EQ(set->calibrationId(), 1);
    // The third backup is the one restore made of the state it was about to replace.
    EXPECT_EQ(backups().size(), 3u);

    // Truncated or foreign backups: refused, nothing written.
    const std::string text = slurp(backups()[0]);
    const std::string bad = (dir / "bad.txt").string();
    // One text is a real backup cut in half, the other belongs to a different kind of file. Both
    // must be turned down from the text alone, hence the empty log after each.
    for (const std::string& t : {text.substr(0, text.size() / 2), std::string("{\"format\": \"zentrove-settings\"}")}) {
        std::ofstream(bad) << t;
        set->clearExchanges();
        EXPECT_EQ(run({"restore", bad}), 1);
        EXPECT_NE(err.str().find("nothing written"), std::string::npos) << err.str();
        EXPECT_TRUE(set->exchanges().empty());
    }
    EXPECT_EQ(backups().size(), 3u);
}

TEST_F(Commands, FailuresAreNamedAndTheBackupStaysIntact) {
    const std::string file = (dir / "s.json").string();
    ASSERT_EQ(run({"export", file}), 0);
    // Unplugged in the middle of the write.
    SimulatedPedalSet::Faults faults;
    // The connection's 9 transfers, the read before the write (5), the write and the select: the
    // read-back fails.
    faults.unplugAfter = 16;
    set->setFaults(faults);
    EXPECT_EQ(run({"import", file}), 1);
    EXPECT_EQ(err.str(), "zentrove: the set was unplugged (No such device); the write is not confirmed\n");
    ASSERT_EQ(backups().size(), 1u);
    std::string error;
    EXPECT_TRUE(parseBackup(slurp(backups()[0]), error)) << error;

    // A switch that does not take, and a set that never echoes.
    set->setPlugged(true);
    faults = {};
    faults.idSwitchIgnored = true;
    set->setFaults(faults);
    EXPECT_EQ(run({"import", file}), 1);
    EXPECT_NE(err.str().find("not switched"), std::string::npos) << err.str();
    faults = {};
    faults.noEcho = true;
    set->setFaults(faults);
    EXPECT_EQ(run({"import", file}), 1);
    EXPECT_NE(err.str().find("no echo"), std::string::npos) << err.str();

    // A backup folder that cannot be made: nothing written.
    set->setFaults({});
    std::filesystem::remove_all(dir / "state");
    std::ofstream(dir / "state") << "not a folder";
    set->clearExchanges();
    EXPECT_EQ(run({"reset"}), 1);
    EXPECT_NE(err.str().find("no backup could be saved"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("(--no-backup writes without one)"), std::string::npos) << err.str();
    EXPECT_EQ(test::countExchanges(*set, 'S', feature::kCmdSetCalibration), 0);
    // Unless the user says so, and is told.
    EXPECT_EQ(run({"reset", "--no-backup"}), 0) << err.str();
    EXPECT_NE(err.str().find("written without one as --no-backup asks"), std::string::npos) << err.str();
    EXPECT_EQ(test::countExchanges(*set, 'S', feature::kCmdSetCalibration), 1);

    // No set at all.
    set->setPlugged(false);
    EXPECT_EQ(run({"info"}), 1);
    EXPECT_NE(err.str().find("no pedal set"), std::string::npos) << err.str();
}

TEST_F(Commands, OneWriterAtATimeAndReadersExcludedByAWriter) {
    const std::string file = (dir / "s.json").string();
    ASSERT_EQ(run({"export", file}), 0);
    {
        // Taken without an access argument, the lock keeps out readers as well as writers, as the
        // checks below show. It is held through `window` until the block ends. The holder is this
        // same process, so the expected messages carry its own pid together with the name given
        // here.
        auto window = SetLock::acquire((dir / "run").string(), "sim:/pedals0", "the window");
        ASSERT_NE(window.lock, nullptr) << window.why;
        EXPECT_EQ(run({"import", file}), 1);
        EXPECT_NE(err.str().find("in use (pid " + std::to_string(getpid()) + ", the window)"), std::string::npos)
            << err.str();
        EXPECT_EQ(writes(), 0);
        // A reader waits for no writer's half-done work: it is told who writes.
        set->clearExchanges();
        // All three need the lock even though they change nothing. The log is empty afterwards, so
        // they are turned away before the set is opened.
        for (const char* reader : {"info", "export", "backups"}) {
            std::vector<std::string> args{reader};
            // The export gets a target file, so that it fails because of the lock and not for a
            // missing argument. The refused command must not leave that file behind.
            if (std::string(reader) == "export") args.push_back((dir / "during.json").string());
            EXPECT_EQ(run(args), 1) << reader;
            EXPECT_NE(err.str().find("the set is in use (pid"), std::string::npos) << reader << ": " << err.str();
        }
        EXPECT_FALSE(std::filesystem::exists(dir / "during.json"));
        EXPECT_TRUE(set->exchanges().empty());
        // Listing still works while the set is locked, and tells who has it.
        EXPECT_EQ(run({"list"}), 0);
        EXPECT_NE(out.str().find("in use (pid " + std::to_string(getpid()) + ", the window)"), std::string::npos)
            << out.str();
    }
    // Readers share the lock with each other, and exclude a writer.
    {
        // A shared lock: info can join it, while reset is refused with the name of the reader that
        // is in the way.
        auto reader = SetLock::acquire((dir / "run").string(), "sim:/pedals0", "zentrove export", SetLock::Access::Read);
        ASSERT_NE(reader.lock, nullptr) << reader.why;
        EXPECT_EQ(run({"info"}), 0) << err.str();
        EXPECT_EQ(run({"reset"}), 1);
        EXPECT_NE(err.str().find("zentrove export"), std::string::npos) << err.str();
    }
    // Both locks above ended with their blocks, so the same import that was refused now goes
    // through.
    EXPECT_EQ(run({"import", file}), 0) << err.str();

    // The window holds its set's lock while it is connected.
    test::DialogFixture f;
    auto pedals = f.plugPedals();
    // The window must use the same lock folder as the commands, and must have it before it
    // connects; with another folder the two would not see each other's locks.
    f.lockDir = (dir / "run").string();
    ASSERT_TRUE(f.connect());
    auto refused = SetLock::acquire(f.lockDir, "sim:/pedals0", "a command");
    EXPECT_EQ(refused.lock, nullptr);
    // inUse marks a refusal caused by another holder.
    EXPECT_TRUE(refused.inUse);
    EXPECT_NE(refused.why.find("the window"), std::string::npos) << refused.why;
    // Unplugging alone is not enough: the window has to get the device message and some virtual
    // time to act on it before the lock is free again.
    pedals->setPlugged(false);
    f.window.postDeviceChange();
    f.window.runFor(1000);
    EXPECT_NE(SetLock::acquire(f.lockDir, "sim:/pedals0", "a command").lock, nullptr);
}

TEST_F(Commands, ListTellsWhatIsAttachedAndWhy) {
    // The vendor id is in the low 16 bits and the product id in the high 16, so this one is listed
    // as 046d:c283. The shift binds tighter than the |, and the u suffix matters: 0xC283 shifted
    // by 16 does not fit a signed 32-bit int.
    backend.addOtherController(0x046D | 0xC283u << 16, "sim:/joystick");
    backend.addPedalSet(SUPPORTED_VIDPID, "sim:/pedals1");
    // A supported set that may not be opened must still be listed, with the help text for
    // permissions in place of "can be opened".
    backend.setOpenDenied("sim:/pedals1");
    ASSERT_EQ(run({"list"}), 0);
    const std::string text = out.str();
    EXPECT_NE(text.find("sim:/pedals0  1209:0001  \"Simulated pedal set\"  the supported pedal set  can be opened"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("sim:/joystick  046d:c283  \"Simulated game controller\"  not the supported set"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("sim:/pedals1  1209:0001  \"Simulated pedal set\"  the supported pedal set  no permission: " +
                        std::string(permissionHelp())),
              std::string::npos)
        << text;
    EXPECT_TRUE(set->exchanges().empty());  // nothing opened
}

// A controller of other ids whose descriptor declares the settings report is marked as one that
// --device can use, in words and in the JSON; the supported set, and a controller that declares
// none, as before. Nothing is sent to either.
TEST_F(Commands, ListMarksControllersThatDeclareTheSettingsReport) {
    using nlohmann::json;
    auto other = backend.addPedalSet(0x5678 | 0x1234u << 16, "sim:/other");
    backend.addOtherController(0x046D | 0xC283u << 16, "sim:/joystick");
    ASSERT_EQ(run({"list"}), 0);
    const std::string text = out.str();
    EXPECT_NE(text.find("sim:/pedals0  1209:0001  \"Simulated pedal set\"  the supported pedal set  can be opened\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("sim:/other  5678:1234  \"Simulated pedal set\"  not the supported set, but declares its "
                        "settings report (--device 5678:1234)  can be opened\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("sim:/joystick  046d:c283  \"Simulated game controller\"  not the supported set  can be opened\n"),
              std::string::npos)
        << text;
    ASSERT_EQ(run({"list", "--json"}), 0);
    std::map<std::string, bool> declared;
    const json listed = json::parse(out.str());
    for (const json& d : listed["controllers"]) declared[d["path"]] = d["settingsReport"];
    EXPECT_EQ(declared, (std::map<std::string, bool>{{"sim:/pedals0", true}, {"sim:/other", true}, {"sim:/joystick", false}}));
    EXPECT_TRUE(other->exchanges().empty());
    EXPECT_TRUE(set->exchanges().empty());
}

// A set with other USB ids, chosen at run time: found by the command line and by the window, and
// its vendor id goes into every request.
TEST_F(Commands, ASetWithOtherIds) {
    // Packed as above: vendor 0x5678 low, product 0x1234 high, shown as 5678:1234.
    const std::uint32_t other = 0x5678 | 0x1234u << 16;
    auto second = backend.addPedalSet(other, "sim:/other");
    second->setReportTiming(&clock, 10, false);
    // With the rig's own set unplugged, the added one is all that can be found.
    set->setPlugged(false);
    EXPECT_EQ(run({"info"}), 1);  // the built-in ids find nothing
    // Emptied by hand, so that the text checked below comes from the next call, which goes
    // straight to CommandFolders::run in order to pass the other ids.
    out.str("");
    ASSERT_EQ(CommandFolders::run(backend, clock, {"info"}, other), 0) << err.str();
    EXPECT_NE(out.str().find("Pedal set 5678:1234 at sim:/other"), std::string::npos) << out.str();
    // Returns how many 'S' requests carry a wrong vendor id, so 0 is the good result. The id is
    // expected in bytes 1 and 2, low byte first: 0x5678 is sent as 0x78, 0x56. Exchanges of other
    // kinds are passed over.
    auto vendorBytes = [](const SimulatedPedalSet& s) {
        int wrong = 0;
        for (const auto& e : s.exchanges()) wrong += e.kind == 'S' && (e.bytes[1] != 0x78 || e.bytes[2] != 0x56);
        return wrong;
    };
    EXPECT_EQ(vendorBytes(*second), 0);

    test::DialogFixture f;
    // Given to the window before it connects, since connecting is what looks for the set.
    f.supportedIdentity = other;
    auto pedals = f.backend.addPedalSet(other, "sim:/other");
    pedals->setReportTiming(&f.clock, 10, false);
    ASSERT_TRUE(f.connect());
    // An empty log would also count 0 wrong requests, so the next check means something only if
    // there was traffic.
    EXPECT_FALSE(pedals->exchanges().empty());
    EXPECT_EQ(vendorBytes(*pedals), 0);
    EXPECT_EQ(f.view().fullScale(f.shown()), 65535);  // drawn as the supported set
}

// Where the set keeps a value in coarser steps than the file's, the import says what it holds
// and in which steps, and only for those values.
TEST_F(Commands, WhatTheSetHoldsInItsOwnStepsIsSaid) {
    const std::string file = (dir / "settings.json").string();
    ASSERT_EQ(run({"export", file}), 0) << err.str();
    std::string error;
    auto settings = parseSettingsFile(slurp(file), error);
    ASSERT_TRUE(settings) << error;
    settings->settings.deadZones[DeadZone::BrakeBeginning] = 130;  // 2 per mille of the brake: 131
    std::ofstream(file) << formatSettingsFile(*settings);
    ASSERT_EQ(run({"import", file}), 0) << err.str();
    EXPECT_NE(out.str().find("\n  deadZones.brake.beginning 130 is held as 131 (the set keeps it in steps of 65.5)\n"),
              std::string::npos)
        << out.str();
    EXPECT_EQ(out.str().find("deadZones.clutch"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("deadZones.gas"), std::string::npos) << out.str();
}

// A settings file with these values, written to `path`.
void writeSettings(const std::filesystem::path& path, DeadZones deadZones, std::int32_t brakeForce = 50) {
    SettingsFile f;
    f.settings = {deadZones, brakeForce};
    std::ofstream(path) << formatSettingsFile(f);
}

TEST_F(Commands, ValuesTheSetCannotHoldAreRefusedNamingTheNearest) {
    ASSERT_EQ(run({"reset"}), 0) << err.str();
    const auto before = backups().size();
    const auto file = dir / "t.json";
    struct Case {
        std::int32_t beginning, end;
        std::string says;
    };
    // The demo set's clutch spans 33000 raw units; the read overflows past 32768 of them.
    const Case cases[] = {
        {65371, 0, "'deadZones.clutch.beginning' 65371 cannot be stored in this set (it would read back as 758); "
                   "the nearest value it can hold is 65074"},
        {65075, 0, "'deadZones.clutch.beginning' 65075 cannot be stored in this set (it would read back as 462)"},
        {65535, 0, "(it would read back as 923)"},
        {40000, 40000, "'deadZones.clutch.beginning' 40000 cannot be stored in this set"},
        {0, 65371, "'deadZones.clutch.end' 65371"},
    };
    for (const Case& c : cases) {
        writeSettings(file, {c.beginning, c.end, 0, 0, 0});
        set->clearExchanges();
        EXPECT_EQ(run({"import", file.string()}), 1) << c.beginning;
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        EXPECT_NE(err.str().find("nothing written"), std::string::npos) << err.str();
        EXPECT_EQ(writes(), 0);
    }
    // The brake's beginning reads back as itself up to 65535, but not with the pair's limit.
    writeSettings(file, {0, 0, 65535, 0, 0});
    EXPECT_EQ(run({"import", file.string()}), 1);
    EXPECT_NE(err.str().find("'deadZones.brake.beginning' 65535 cannot be stored in this set (a pedal's two dead zones "
                             "together stay at or below 65371 as the set holds them)"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(backups().size(), before);  // refused before anything
    EXPECT_EQ(set->calibrationId(), 0);

    // The nearest value goes in, and reads back as it was asked.
    writeSettings(file, {65074, 0, 0, 0, 0});
    ASSERT_EQ(run({"import", file.string()}), 0) << err.str();
    ASSERT_EQ(run({"export", (dir / "o.json").string()}), 0) << err.str();
    std::string error;
    const auto back = parseSettingsFile(slurp(dir / "o.json"), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->settings.deadZones[DeadZone::ClutchBeginning], 65074);
}

// The pair limit holds for what the set will hold after its rounding; and a set that holds a
// pair over it (another program wrote it) can still have its own values written back, by every road.
TEST_F(Commands, APairIsJudgedAsTheSetWillHoldItAndASetsOwnValuesAlwaysGoBack) {
    ASSERT_EQ(run({"reset"}), 0) << err.str();
    const auto file = dir / "t.json";
    writeSettings(file, {32768, 32603, 0, 0, 0});  // 65371 as asked, 65373 as held
    set->clearExchanges();
    EXPECT_EQ(run({"import", file.string()}), 1);
    EXPECT_NE(err.str().find("'deadZones.clutch.beginning' 32768 cannot be stored in this set"), std::string::npos)
        << err.str();
    EXPECT_EQ(writes(), 0);

    const CalibrationBlock factory = set->block(feature::kAddrFactoryBlock);
    const float fbs = factory.f32(CalibrationBlock::kBrakeScale);
    const DerivedSettings d = deriveSettings(factory, fbs);
    CalibrationBlock stuck = factory;
    rebuildCalibrationBlock(stuck, {{32768, 32603, 1000, 0, 0}, 60}, d.axisMin, d.axisMax, fbs);
    set->setBlock(feature::kAddrUserBlock, stuck);
    set->setCalibrationId(1);
    const auto exported = dir / "own.json";
    ASSERT_EQ(run({"export", exported.string()}), 0) << err.str();
    EXPECT_EQ(run({"import", exported.string()}), 0) << err.str();
    EXPECT_EQ(run({"profile", "save", "Stuck"}), 0) << err.str();
    EXPECT_EQ(run({"profile", "apply", "Stuck"}), 0) << err.str();
    set->setBlock(feature::kAddrUserBlock, factory);
    ASSERT_EQ(backups().size(), 3u);  // before the reset, the import and the profile
    EXPECT_EQ(run({"restore", backups()[1]}), 0) << err.str();  // the block as the set held it
    EXPECT_EQ(set->block(feature::kAddrUserBlock), stuck);
}

// Sets without a serial number are told apart by their factory calibration: a folder of backups
// each, and one's backup goes onto another only with --force.
TEST_F(Commands, SetsWithoutASerialNumberAreToldApart) {
    const std::array<std::uint8_t, 9> unwritten{2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    set->setSerialField(unwritten);
    auto other = backend.addPedalSet(SUPPORTED_VIDPID, "sim:/pedals1");
    other->setReportTiming(&clock, 10, false);
    other->setSerialField(unwritten);
    CalibrationBlock otherFactory = other->block(feature::kAddrFactoryBlock);
    otherFactory.setU16(CalibrationBlock::kClutchMinimum, static_cast<std::uint16_t>(otherFactory.u16(CalibrationBlock::kClutchMinimum) + 300));
    other->setBlock(feature::kAddrFactoryBlock, otherFactory);
    other->setPlugged(false);

    ASSERT_EQ(run({"reset"}), 0) << err.str();
    const std::string state = (dir / "state").string();
    const std::vector<std::string> first = serialsWithBackups(state);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(first[0].starts_with("unknown-")) << first[0];
    const std::string aBackup = listBackups(backupFolder(state, first[0]))[0];

    set->setPlugged(false);
    other->setPlugged(true);
    const CalibrationBlock user = other->block(feature::kAddrUserBlock);
    EXPECT_EQ(run({"restore", aBackup}), 1);
    EXPECT_NE(err.str().find("not " ), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("--force writes it anyway"), std::string::npos) << err.str();
    EXPECT_EQ(test::countExchanges(*other, 'S', feature::kCmdWriteBlock), 0);
    EXPECT_EQ(other->block(feature::kAddrUserBlock), user);
    EXPECT_EQ(run({"restore", "--force", aBackup}), 0) << err.str();
    EXPECT_EQ(serialsWithBackups(state).size(), 2u);  // the other set's own folder
}

TEST_F(Commands, TamperedOrSenselessBackupsAreRefused) {
    ASSERT_EQ(run({"export", (dir / "s.json").string()}), 0);
    ASSERT_EQ(run({"import", (dir / "s.json").string()}), 0) << err.str();
    ASSERT_EQ(run({"reset"}), 0) << err.str();
    // The import made the user setting current and the reset then saved it, so the newest backup
    // holds a user calibration. The check of calibrationId below makes sure of that.
    const std::string userBackup = backups()[0];
    std::string error;
    const auto good = parseBackup(slurp(userBackup), error);
    ASSERT_TRUE(good) << error;
    ASSERT_EQ(good->calibrationId, 1);
    const auto file = dir / "b.txt";
    // Writes the text to the shared file and expects a refusal with the given reason and no block
    // written. The file keeps its last text afterwards, and the --force run after the loop depends
    // on that.
    auto restoreRefused = [&](const std::string& text, const std::string& says) {
        std::ofstream(file, std::ios::trunc) << text;
        set->clearExchanges();
        EXPECT_EQ(run({"restore", file.string()}), 1) << says;
        EXPECT_NE(err.str().find(says), std::string::npos) << err.str();
        EXPECT_NE(err.str().find("nothing written"), std::string::npos) << err.str();
        EXPECT_EQ(writes(), 0) << says;
    };
    // Blocks that make no sense, with a valid checksum: named, and written only with --force.
    CalibrationBlock nanScales = good->block, zeros, ones, force255 = good->block;
    nanScales.setF32(CalibrationBlock::kClutchScale, std::numeric_limits<float>::quiet_NaN());
    // Four bytes of 0xFF read as a float are a NaN (exponent all ones, fraction not zero), which
    // is why this block is refused with the same words as the one with the NaN put in on purpose.
    ones.bytes.fill(0xFF);
    force255.setU8(CalibrationBlock::kBrakeForce, 255);
    for (const auto& [block, says] : {std::pair{nanScales, "the clutch scale is nan"}, {zeros, "the clutch scale is 0"},
                                      {ones, "the clutch scale is nan"}, {force255, "the brake force is 255, over 100"}}) {
        // Formatted anew from the altered block, so the checksum fits it and the refusal has to
        // come from the values themselves.
        CalibrationBackup b = *good;
        b.block = block;
        restoreRefused(formatBackup(b), std::string("the backup's block makes no sense: ") + says);
    }
    set->clearExchanges();
    // The file still holds the last case of the loop, the brake force of 255.
    EXPECT_EQ(run({"restore", file.string(), "--force"}), 0) << err.str();
    EXPECT_EQ(writes(), 1);

    // A changed byte, a newer format, text that is not a serial.
    const std::string text = formatBackup(*good);
    std::string changed = text;
    // The first character after "block " becomes 1 if it was 0, and 0 otherwise, so the text
    // differs whatever it held before.
    changed[changed.find("block ") + 6] = changed[changed.find("block ") + 6] == '0' ? '1' : '0';
    restoreRefused(changed, "the checksum does not match");
    restoreRefused("zentrove-backup 3\n" + text.substr(text.find('\n') + 1), "a backup of a newer format (version 3)");
    std::string escape = text;
    // The serial 19-38-12345-678901-8 is 20 characters long, so exactly that is replaced, here by
    // terminal control sequences. The checksum no longer fits either, but the complaint must be
    // about the serial.
    escape.replace(escape.find("serial ") + 7, 20, "\x1b[2J\x1b[31mred");
    restoreRefused(escape, "serial must be digits, letters and dashes");

    // A version 2 backup relabelled as version 1, its checksum kept: refused as changed.
    std::string relabelled = text;
    // 17 is the length of "zentrove-backup 2", so just the version digit changes. If the version
    // alone decided, this label would be a way around the checksum.
    relabelled.replace(0, 17, "zentrove-backup 1");
    restoreRefused(relabelled, "says version 1 but has a checksum line");
    // Version 1 (no checksum, as a changed backup relabelled so would be too) is written only
    // with --force; CR LF line ends are read as they are.
    std::string v1 = text.substr(0, text.find("checksum"));
    v1.replace(0, 17, "zentrove-backup 1");
    restoreRefused(v1, "cannot be checked for changes; nothing written (--force writes it anyway)");
    std::ofstream(file, std::ios::trunc) << v1;
    // Forced, it is written, but the command still says on the error stream that the content could
    // not be checked.
    EXPECT_EQ(run({"restore", file.string(), "--force"}), 0) << err.str();
    EXPECT_NE(err.str().find("cannot be checked for changes; written as --force asks"), std::string::npos) << err.str();
    std::string crlf;
    // Turns each LF into CR LF, as an editor or a mail program may do. The file is opened as
    // binary so that the bytes arrive just so, and the checksum must hold in spite of the new line
    // ends, without --force.
    for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    std::ofstream(file, std::ios::trunc | std::ios::binary) << crlf;
    EXPECT_EQ(run({"restore", file.string()}), 0) << err.str();
}

TEST_F(Commands, FilesThatAreNotSettingsFilesEndInOneLine) {
    const auto file = dir / "f.json";
    SettingsFile good;
    good.settings.deadZones = {2000, 1000, 3000, 5000, 4000};
    const std::string valid = formatSettingsFile(good);
    struct Case {
        std::string text, says;
    };
    std::string nul = valid;
    nul += std::string("\0{\"more\": 1}", 13);
    for (const Case& c : {Case{"{\"format\": 7, \"version\": 1}", "field 'format'"},
                          Case{"{\"format\": null, \"version\": 1}", "field 'format'"},
                          Case{"{\"format\": \"zentrove-settings\", \"version\": \"1\"}", "field 'version'"},
                          Case{"{\"format\": \"zentrove-settings\", \"version\": 1, \"deadZones\": 3}", "'deadZones'"},
                          Case{"[1, 2]", "not an object"}, Case{nul, "a NUL byte at offset"},
                          Case{std::string(20000, ' ') + valid, "larger than 16384 bytes"}}) {
        std::ofstream(file, std::ios::trunc) << c.text;
        EXPECT_EQ(run({"import", file.string()}), 1) << c.says;
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
    }
#ifndef _WIN32
    // What is not a regular file is not read: no hang, no unbounded memory.
    mkfifo((dir / "fifo").c_str(), 0600);
    std::filesystem::create_directory(dir / "folder");
    for (const auto& [path, says] : {std::pair{std::string("/dev/zero"), "a device, not a regular file"},
                                     {(dir / "fifo").string(), "a FIFO"},
                                     {(dir / "folder").string(), "a folder, not a file"},
                                     {(dir / "missing.json").string(), "cannot be read (No such file or directory)"}}) {
        EXPECT_EQ(run({"import", path}), 1) << path;
        EXPECT_NE(err.str().find(says), std::string::npos) << err.str();
        EXPECT_EQ(run({"restore", path}), 1) << path;
        EXPECT_NE(err.str().find(says), std::string::npos) << err.str();
    }
#endif
    EXPECT_TRUE(set->exchanges().empty());
    // Fields it does not know: named, and the rest is used.
    std::string extra = valid;
    extra.insert(1, "\"brakeforce\": 7, ");
    std::ofstream(file, std::ios::trunc) << extra;
    EXPECT_EQ(run({"import", file.string()}), 0) << err.str();
    EXPECT_NE(err.str().find("unknown field 'brakeforce' ignored"), std::string::npos) << err.str();
}

// The demo set keeps a write in its memory file at once: it asks nobody to unplug it.
TEST_F(Commands, TheDemoSetSaysWhereItKeepsAWrite) {
    // Set before the first command. The message after a write is expected to name this very path.
    keptIn = (dir / "demo-set").string();
    ASSERT_EQ(run({"export", (dir / "s.json").string()}), 0);
    for (const std::vector<std::string>& write : {std::vector<std::string>{"import", (dir / "s.json").string()},
                                                 std::vector<std::string>{"reset"}}) {
        ASSERT_EQ(run(write), 0) << err.str();
        EXPECT_NE(out.str().find("The demo set keeps it in " + keptIn + "; there is nothing to unplug."),
                  std::string::npos) << out.str();
        EXPECT_EQ(out.str().find("UNPLUG"), std::string::npos) << out.str();
    }
}

TEST_F(Commands, AWriteIsDoneOnlyWhenWhatKeepsItHasKeptIt) {
    // Stands in for a store that fails after the command has done its part: it fills in the reason
    // and returns false.
    keepWritten = [](std::string& error) {
        error = "the demo set's memory could not be saved (No space left on device)";
        return false;
    };
    ASSERT_EQ(run({"export", (dir / "s.json").string()}), 0);
    EXPECT_EQ(run({"import", (dir / "s.json").string()}), 1);
    EXPECT_NE(err.str().find("No space left on device"), std::string::npos) << err.str();
    // The success line must not appear before the keeping has worked, or the user would read both
    // a success and a failure.
    EXPECT_EQ(out.str().find("Written and verified"), std::string::npos) << out.str();
    EXPECT_EQ(run({"reset"}), 1);
    EXPECT_EQ(out.str().find("factory calibration"), std::string::npos) << out.str();
}

TEST_F(Commands, BackupsListedWithoutTheSetAndListCreatesNothing) {
    // No set and no backups of any: an empty listing, not a failure to find the set.
    set->setPlugged(false);
    ASSERT_EQ(run({"backups"}), 0) << err.str();
    EXPECT_EQ(out.str(), "no backups of any set\n");
    EXPECT_EQ(err.str(), "");
    set->setPlugged(true);

    ASSERT_EQ(run({"reset"}), 0) << err.str();
    set->setPlugged(false);
    ASSERT_EQ(run({"backups"}), 0) << err.str();  // the only set with backups
    EXPECT_NE(out.str().find(backups()[0]), std::string::npos) << out.str();
    ASSERT_EQ(run({"backups", "19-38-12345-678901-8"}), 0) << err.str();
    EXPECT_NE(out.str().find(backups()[0]), std::string::npos) << out.str();
    EXPECT_EQ(run({"backups", "../19-38"}), 1);
    std::filesystem::create_directories(dir / "state/zentrove/backups/11-22");
    std::filesystem::copy_file(backups()[0], dir / "state/zentrove/backups/11-22/calibration-20260101T000000Z.txt");
    EXPECT_EQ(run({"backups"}), 1);
    EXPECT_NE(err.str().find("backups are kept of 11-22, 19-38-12345-678901-8"), std::string::npos) << err.str();

    set->setPlugged(true);
    std::filesystem::remove_all(dir / "run");
    std::filesystem::create_directories(dir / "run");
    ASSERT_EQ(run({"list"}), 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "run"));
}

// POSIX modes and symbolic links: Linux's (Windows has neither in this form).
#ifndef _WIN32
TEST_F(Commands, ExportsArePrivateAndNeverReplaceALink) {
    const auto file = dir / "s.json";
    ASSERT_EQ(run({"export", file.string()}), 0) << err.str();
    EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);
    ASSERT_EQ(run({"export", file.string()}), 0) << err.str();  // an existing file keeps its mode
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::group_read,
              std::filesystem::perms::group_read);

    std::ofstream(dir / "victim") << "keep me";
    std::filesystem::create_symlink(dir / "victim", dir / "link.json");
    EXPECT_EQ(run({"export", (dir / "link.json").string()}), 1);
    EXPECT_NE(err.str().find("is a symbolic link"), std::string::npos) << err.str();
    EXPECT_EQ(slurp(dir / "victim"), "keep me");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.json"));
}
#endif

TEST(DemoSet, RemembersWhatWasWrittenAcrossRuns) {
    // The process id in the name keeps test runs at the same time from using one file. This test
    // has no fixture, so it removes the file itself at the end.
    const auto file = std::filesystem::temp_directory_path() / ("zentrove-demo-" + std::to_string(getpid()));
    SimulatedPedalSet first;
    CalibrationBlock b = SimulatedPedalSet::factoryCalibration();
    b.setU8(CalibrationBlock::kBrakeForce, 33);
    first.setBlock(feature::kAddrUserBlock, b);
    first.setCalibrationId(1);
    std::string saved, error;
    ASSERT_TRUE(Demo::saveMemory(first, file.string(), saved, error)) << error;
    // A separate object that shares nothing with the first: what it knows of the write can only
    // have come from the file.
    SimulatedPedalSet second;
    Demo::loadMemory(second, file.string());
    EXPECT_EQ(second.block(feature::kAddrUserBlock), b);
    EXPECT_EQ(second.calibrationId(), 1);
    // The header looks right but the memory is far too short. A refused image must leave the set
    // as it was, which the comparison after the garbage case confirms.
    EXPECT_FALSE(second.loadMemoryImage("zentrove-simulated-set 1\nid 1\nmanufacturing 18\nmemory 00"));
    EXPECT_FALSE(second.loadMemoryImage("garbage"));
    EXPECT_EQ(second.block(feature::kAddrUserBlock), b);
    std::filesystem::remove(file);
}

// Profiles from the command line: saved from the set and listed with their values, applied back
// after the set changed, renamed, deleted; a name is never a path; a damaged profile is named and
// never applied; one of another set only with --force.
TEST_F(Commands, Profiles) {
    const std::filesystem::path folder = dir / "config" / "zentrove" / "profiles";
    ASSERT_EQ(run({"profiles"}), 0);
    EXPECT_NE(out.str().find("no profiles"), std::string::npos) << out.str();
    ASSERT_EQ(run({"profile", "save", "Régen 雨"}), 0) << err.str();
    ASSERT_EQ(run({"profiles"}), 0);
    EXPECT_EQ(out.str().rfind("Régen 雨  clutch ", 0), 0u) << out.str();
    EXPECT_NE(out.str().find("  of 19-38-12345-678901-8\n"), std::string::npos) << out.str();
    EXPECT_EQ(run({"profile", "save", "Régen 雨"}), 1);  // not over it without --force
    EXPECT_NE(err.str().find("--force replaces it"), std::string::npos) << err.str();
    EXPECT_EQ(run({"profile", "save", "Régen 雨", "--force"}), 0) << err.str();

    // Changed meanwhile: the profile puts the values back.
    std::string error;
    const auto profile = readProfile((dir / "config").string(), "Régen 雨", error);
    ASSERT_TRUE(profile) << error;
    SettingsFile changed = *profile;
    changed.settings.deadZones[DeadZone::ClutchBeginning] = 6554;
    changed.settings.brakeForce = 42;
    std::ofstream(dir / "changed.json") << formatSettingsFile(changed);
    ASSERT_EQ(run({"import", (dir / "changed.json").string()}), 0) << err.str();
    ASSERT_EQ(run({"profile", "apply", "Régen 雨"}), 0) << err.str();
    ASSERT_EQ(run({"export", (dir / "after.json").string()}), 0);
    EXPECT_EQ(parseSettingsFile(slurp(dir / "after.json"), error)->settings.deadZones, profile->settings.deadZones);
    EXPECT_EQ(set->block(feature::kAddrUserBlock).u8(CalibrationBlock::kBrakeForce), profile->settings.brakeForce);

    // Renamed (not over another), then deleted.
    ASSERT_EQ(run({"profile", "save", "Dry"}), 0);
    EXPECT_EQ(run({"profile", "rename", "Régen 雨", "Dry"}), 1);
    EXPECT_NE(err.str().find("nothing renamed"), std::string::npos) << err.str();
    ASSERT_EQ(run({"profile", "rename", "Régen 雨", "Wet"}), 0) << err.str();
    EXPECT_TRUE(std::filesystem::exists(folder / "Wet.json"));
    EXPECT_FALSE(std::filesystem::exists(folder / "Régen 雨.json"));
    ASSERT_EQ(run({"profile", "delete", "Dry"}), 0);
    EXPECT_EQ(run({"profile", "delete", "Dry"}), 1);
    EXPECT_EQ(run({"profile", "apply", "Dry"}), 1);
    EXPECT_NE(err.str().find("there is no profile 'Dry'"), std::string::npos) << err.str();

    // Names that would be paths, or that the file systems would change, make nothing.
    for (const std::string& bad : std::vector<std::string>{"../escape", "a/b", "a\\b", ".hidden", "trailing.", " lead", "", "tab\there",
                                  std::string(65, 'x'), std::string("\xC3\x28")}) {
        EXPECT_EQ(run({"profile", "save", bad}), 1) << bad;
        EXPECT_EQ(run({"profile", "rename", "Wet", bad}), 1) << bad;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "config" / "zentrove" / "escape.json"));
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder)) files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"Wet.json"});

    // A damaged profile is listed as such and never written; one of another set asks for --force.
    std::ofstream(folder / "Broken.json") << "{\"format\": \"zentrove-settings\"";
    ASSERT_EQ(run({"profiles"}), 0);
    EXPECT_NE(out.str().find("Broken  (unreadable: "), std::string::npos) << out.str();
    const int before = writes();
    EXPECT_EQ(run({"profile", "apply", "Broken"}), 1);
    EXPECT_NE(err.str().find("Broken.json: "), std::string::npos) << err.str();
    nlohmann::json j = nlohmann::json::parse(slurp(folder / "Wet.json"));
    j["serial"] = "11-22-33333-444444-5";
    std::ofstream(folder / "Wet.json") << j.dump();
    EXPECT_EQ(run({"profile", "apply", "Wet"}), 1);
    EXPECT_NE(err.str().find("the profile 'Wet' is from the set 11-22-33333-444444-5"), std::string::npos) << err.str();
    EXPECT_EQ(writes(), before);
    EXPECT_EQ(run({"profile", "apply", "Wet", "--force"}), 0) << err.str();
    EXPECT_EQ(writes(), before + 1);
}

// Profiles mean the same where the folder ignores case or composition and read as they are: a
// name of another case is the same profile (saved over only with --force, under its own name),
// Windows' device names and direction overrides are refused, a name fits a file's name in
// bytes. Files kept from before are listed with '?' for what reads otherwise, and can be
// renamed and deleted.
TEST_F(Commands, ProfileNamesMeanTheSameOnBothSystems) {
    const std::filesystem::path folder = dir / "config" / "zentrove" / "profiles";
    // The files by name; where the folder ignores case (Windows), without it: a rename that only
    // changes the case may keep the old one there.
    auto folded = [](std::string name) {
#ifdef _WIN32
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
#endif
        return name;
    };
    auto files = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(folded(e.path().filename().string()));
        std::sort(names.begin(), names.end());
        return names;
    };
    auto expected = [&](std::vector<std::string> names) {
        for (std::string& n : names) n = folded(n);
        std::sort(names.begin(), names.end());
        return names;
    };
    ASSERT_EQ(run({"profile", "save", "Rain day"}), 0) << err.str();
    ASSERT_EQ(run({"profile", "save", "caf\xC3\xA9"}), 0) << err.str();
    for (const char* same : {"Rain Day", "RAIN DAY", "cafe\xCC\x81"}) {
        EXPECT_EQ(run({"profile", "save", same}), 1) << same;
        EXPECT_NE(err.str().find("' already; --force replaces it"), std::string::npos) << err.str();
    }
    EXPECT_NE(err.str().find("there is a profile 'caf\xC3\xA9' already"), std::string::npos) << err.str();
    ASSERT_EQ(run({"profile", "save", "RAIN DAY", "--force"}), 0) << err.str();
    EXPECT_NE(out.str().find("kept as the profile 'Rain day'"), std::string::npos) << out.str();
    EXPECT_EQ(run({"profile", "rename", "caf\xC3\xA9", "rain day"}), 1);
    EXPECT_NE(err.str().find("there is a profile 'Rain day' already; nothing renamed"), std::string::npos) << err.str();
    ASSERT_EQ(run({"profile", "rename", "rain DAY", "Rain Day"}), 0) << err.str();  // the same one, in its case
    ASSERT_EQ(run({"profile", "apply", "RAIN DAY"}), 0) << err.str();
    EXPECT_EQ(files(), expected({"Rain Day.json", "caf\xC3\xA9.json"}));

    const std::string clef = "\xF0\x9D\x84\x9E";  // four bytes
    std::string tooLong;
    for (int i = 0; i < 64; ++i) tooLong += clef;
    for (const std::string& bad : {std::string("CON"), std::string("nul.txt"), std::string("abc\xE2\x80\xAEtxt"), tooLong}) {
        EXPECT_EQ(run({"profile", "save", bad}), 1) << bad;
        EXPECT_EQ(run({"profile", "rename", "Rain Day", bad}), 1) << bad;
        EXPECT_EQ(err.str().find("\xE2\x80\xAE"), std::string::npos) << err.str();
    }
    EXPECT_NE(err.str().find("at most 250 bytes"), std::string::npos) << err.str();
    EXPECT_EQ(files(), expected({"Rain Day.json", "caf\xC3\xA9.json"}));

    // The name in UTF-8 on every system (a narrow path is the ANSI code page's on Windows).
    const std::string planted = "abc\xE2\x80\xAEtxt.json";
    std::filesystem::copy_file(folder / "Rain Day.json", folder / std::filesystem::path(std::u8string(planted.begin(), planted.end())));
    ASSERT_EQ(run({"profiles"}), 0);
    EXPECT_NE(out.str().find("\nabc?txt  clutch "), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("\xE2\x80\xAE"), std::string::npos) << out.str();
    ASSERT_EQ(run({"profile", "delete", "abc\xE2\x80\xAEtxt"}), 0) << err.str();
    EXPECT_EQ(out.str().find("\xE2\x80\xAE"), std::string::npos) << out.str();
#ifndef _WIN32
    // Windows keeps CON for a device: such a file comes only from another system.
    std::filesystem::copy_file(folder / "Rain Day.json", folder / "CON.json");
    ASSERT_EQ(run({"profiles"}), 0);
    EXPECT_NE(out.str().find("CON  clutch "), std::string::npos) << out.str();
    ASSERT_EQ(run({"profile", "rename", "CON", "Console"}), 0) << err.str();
    EXPECT_EQ(files(), expected({"Console.json", "Rain Day.json", "caf\xC3\xA9.json"}));
#endif
}

// profile apply NAME -- COMMAND: the profile written, then the command run with the set free
// (no lock, no handle), its status the exit status; a launch onto a set that holds the profile
// writes nothing; --restore puts back the block the set held; without a set, or with a command
// that cannot be started, the command's fate decides the status.
TEST_F(Commands, ALaunchAppliesTheProfileRunsTheCommandAndPutsBack) {
    ASSERT_EQ(run({"profile", "save", "GT3"}), 0) << err.str();
    std::string error;
    SettingsFile changed = *readProfile((dir / "config").string(), "GT3", error);
    changed.settings.deadZones[DeadZone::ClutchBeginning] = 6554;
    changed.settings.brakeForce = 42;
    std::ofstream(dir / "changed.json") << formatSettingsFile(changed);
    ASSERT_EQ(run({"import", (dir / "changed.json").string()}), 0) << err.str();
    const CalibrationBlock before = set->block(feature::kAddrUserBlock);

    std::vector<std::vector<std::string>> ran;
    int forceDuringRun = -1;
    runProgram = [&](const std::vector<std::string>& argv, std::string&) {
        ran.push_back(argv);
        EXPECT_EQ(SetLock::holderOf((dir / "run").string(), "sim:/pedals0"), "");
        EXPECT_EQ(backend.liveHandles(), 0);
        forceDuringRun = set->block(feature::kAddrUserBlock).u8(CalibrationBlock::kBrakeForce);
        return 7;
    };
    int written = writes();
    const std::size_t backupsBefore = backups().size();
    EXPECT_EQ(run({"profile", "apply", "GT3", "--restore", "--", "game", "--windowed"}), 7) << err.str();
    EXPECT_EQ(ran, (std::vector<std::vector<std::string>>{{"game", "--windowed"}}));
    EXPECT_EQ(forceDuringRun, 60);
    EXPECT_EQ(writes(), written + 2);  // the profile, then what the set held
    EXPECT_EQ(set->block(feature::kAddrUserBlock), before);
    EXPECT_EQ(set->calibrationId(), 1);
    EXPECT_EQ(backups().size(), backupsBefore + 2);
    EXPECT_NE(out.str().find("What the set held before is written back."), std::string::npos) << out.str();

    // Applied once, a launch writes nothing, and with --restore has nothing to put back.
    ASSERT_EQ(run({"profile", "apply", "GT3", "--", "game"}), 7) << err.str();
    written = writes();
    for (const std::vector<std::string>& again : {std::vector<std::string>{"profile", "apply", "GT3", "--", "game"},
                                                  std::vector<std::string>{"profile", "apply", "GT3", "--restore", "--", "game"}}) {
        EXPECT_EQ(run(again), 7) << err.str();
        EXPECT_EQ(out.str(), "The set holds the profile 'GT3' already; nothing written.\n");
        EXPECT_EQ(err.str(), "");
    }
    EXPECT_EQ(writes(), written);

    // No set: told, and the command runs all the same.
    set->setPlugged(false);
    ran.clear();
    EXPECT_EQ(run({"profile", "apply", "GT3", "--restore", "--", "game"}), 7);
    EXPECT_EQ(ran.size(), 1u);
    EXPECT_NE(err.str().find("zentrove: no pedal set 1209:0001 found"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("the profile 'GT3' is not applied; game runs without it"), std::string::npos) << err.str();
    set->setPlugged(true);

    // A profile that cannot be read runs nothing.
    EXPECT_EQ(run({"profile", "apply", "Missing", "--", "game"}), 1);
    EXPECT_EQ(ran.size(), 1u);
    EXPECT_NE(err.str().find("nothing written, nothing run"), std::string::npos) << err.str();

    // A command that cannot be started (the real runner): 127, and what the set held goes back.
    ASSERT_EQ(run({"import", (dir / "changed.json").string()}), 0) << err.str();
    runProgram = nullptr;
    written = writes();
    EXPECT_EQ(run({"profile", "apply", "GT3", "--restore", "--", "zentrove-no-such-game"}), 127);
    // The system's own words follow (No such file or directory; File not found).
    EXPECT_NE(err.str().find("zentrove: cannot run 'zentrove-no-such-game': "), std::string::npos) << err.str();
    EXPECT_EQ(writes(), written + 2);
    EXPECT_EQ(set->block(feature::kAddrUserBlock), before);
}

// --json for the listings: list, backups, profiles; and every failure where --json is given as
// {"error", "status"} on stdout, beside the line on stderr, which stays as it is.
TEST_F(Commands, MachineReadableListingsAndFailures) {
    using nlohmann::json;
    backend.addOtherController(0xC283046Du, "sim:/other");
    ASSERT_EQ(run({"list", "--json"}), 0);
    const json list = json::parse(out.str());
    ASSERT_EQ(list["controllers"].size(), 2u) << out.str();
    for (const json& d : list["controllers"]) {
        const bool ours = d["path"] == "sim:/pedals0";
        EXPECT_EQ(d["ids"], ours ? "1209:0001" : "046d:c283");
        EXPECT_EQ(d["supported"], ours);
        EXPECT_EQ(d["openable"], true);
        EXPECT_EQ(d["state"], "can be opened");
    }

    set->setPlugged(false);
    ASSERT_EQ(run({"backups", "--json"}), 0);
    EXPECT_EQ(json::parse(out.str()), json::parse(R"({"serial": null, "backups": []})"));
    set->setPlugged(true);
    ASSERT_EQ(run({"profile", "save", "Rain"}), 0);
    ASSERT_EQ(run({"reset"}), 0);
    std::filesystem::create_directories(backupFolder((dir / "state").string(), "19-38-12345-678901-8"));
    std::ofstream(backups()[0] + ".damaged.txt") << "damaged";
    ASSERT_EQ(run({"backups", "19-38-12345-678901-8", "--json"}), 0);
    const json b = json::parse(out.str());
    EXPECT_EQ(b["serial"], "19-38-12345-678901-8");
    ASSERT_EQ(b["backups"].size(), 2u) << out.str();
    const bool firstGood = !b["backups"][0].contains("unreadable");
    const json& good = b["backups"][firstGood ? 0 : 1];
    const json& bad = b["backups"][firstGood ? 1 : 0];
    EXPECT_EQ(good["calibration"], "factory");
    EXPECT_EQ(good["brakeForce"], 60);
    EXPECT_EQ(good["deadZones"]["clutch"]["end"], 1985);
    EXPECT_EQ(good["future"], false);
    EXPECT_EQ(bad["unreadable"], true);

    std::ofstream(dir / "config/zentrove/profiles/Broken.json") << "{";
    ASSERT_EQ(run({"profiles", "--json"}), 0);
    const json p = json::parse(out.str());
    ASSERT_EQ(p["profiles"].size(), 2u) << out.str();
    EXPECT_EQ(p["profiles"][0]["name"], "Broken");
    EXPECT_EQ(p["profiles"][0]["unreadable"], true);
    EXPECT_NE(p["profiles"][0]["problem"].get<std::string>().find("Broken.json"), std::string::npos);
    EXPECT_EQ(p["profiles"][1]["name"], "Rain");
    EXPECT_EQ(p["profiles"][1]["serial"], "19-38-12345-678901-8");
    EXPECT_EQ(p["profiles"][1]["brakeForce"], 60);
    EXPECT_EQ(p["profiles"][1]["deadZones"]["gas"]["end"], 2383);

    struct Failure {
        std::vector<std::string> args;
        std::string error;
    };
    set->setPlugged(false);
    for (const Failure& f : {Failure{{"info", "--json"}, "no pedal set 1209:0001 found; `zentrove list` shows what is attached"},
                             Failure{{"backups", "../x", "--json"}, "'../x' is not a serial number (digits, letters and dashes)"}}) {
        EXPECT_EQ(run(f.args), 1);
        EXPECT_EQ(json::parse(out.str()), (json{{"error", f.error}, {"status", 1}})) << out.str();
        EXPECT_EQ(err.str(), "zentrove: " + f.error + "\n");
    }
    EXPECT_EQ(run({"info"}), 1);
    EXPECT_EQ(out.str(), "");  // without --json, stdout stays as it was

    std::ostringstream doctorOut, doctorErr;
    EXPECT_EQ(runDoctor(parseCommandLine({"doctor", "--json"}), SUPPORTED_VIDPID, {}, doctorOut, doctorErr), 1);
    EXPECT_EQ(json::parse(doctorOut.str())["status"], 1);
    EXPECT_NE(doctorErr.str().find("zentrove: doctor cannot look"), std::string::npos);
}

}  // namespace
}  // namespace zentrove
